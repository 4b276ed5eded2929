// The entries of an AAX plug-in library. A host registers the library through ACFRegisterPlugin,
// which hands the host's collection to the plug-in's GetEffectDescriptions; the library then
// makes its objects only through the create functions it registered there.
#pragma once

#include "platform/aax/AAX_ICollection.h"

// ACFCanUnloadNow's answer while objects of the library live.
constexpr AAX_Result ACF_S_FALSE = 1;

// Defined by the plug-in.
AAX_Result GetEffectDescriptions(AAX_ICollection *collection);

// The library's exports; the link keeps them as its only ones.
extern "C"
{
    __attribute__((visibility("default"))) AAX_Result
    ACFRegisterPlugin(AAX_ICollection *collection);
    // Nothing to register in this stand-in: success.
    __attribute__((visibility("default"))) AAX_Result ACFRegisterComponent(void *host);
    // No class factory: *factory becomes null and the answer AAX_ERROR_NULL_OBJECT.
    __attribute__((visibility("default"))) AAX_Result ACFGetClassFactory(void **factory);
    // AAX_SUCCESS once no object of the library lives, ACF_S_FALSE before.
    __attribute__((visibility("default"))) AAX_Result ACFCanUnloadNow();
    __attribute__((visibility("default"))) AAX_Result ACFStartup(void *host);
    __attribute__((visibility("default"))) AAX_Result ACFShutdown();
    __attribute__((visibility("default"))) AAX_Result ACFGetSDKVersion(uint64_t *version);
}
