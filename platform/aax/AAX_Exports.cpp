/*
 * Answers the host's library calls: registration is passed on to GetEffectDescriptions, unloading
 * depends on the live object count, and start-up and shutdown have no work to do.
 */
#include "platform/aax/AAX_Exports.h"

#include "platform/aax/AAX_LiveObjects.h"

AAX_Result ACFRegisterPlugin(AAX_ICollection *collection)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return GetEffectDescriptions(collection);
}

AAX_Result ACFRegisterComponent(void *)
{
    return AAX_SUCCESS;
}

AAX_Result ACFGetClassFactory(void **factory)
{
    // Cleared even though the call fails, so the caller is not left with an unset pointer.
    if (factory != nullptr)
        *factory = nullptr;
    return AAX_ERROR_NULL_OBJECT;
}

AAX_Result ACFCanUnloadNow()
{
    return AAX_LiveObjects() == 0 ? AAX_SUCCESS : ACF_S_FALSE;
}

AAX_Result ACFStartup(void *)
{
    return AAX_SUCCESS;
}

AAX_Result ACFShutdown()
{
    return AAX_SUCCESS;
}

AAX_Result ACFGetSDKVersion(uint64_t *version)
{
    if (version == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *version = AAX_SDK_CURRENT_REVISION;
    return AAX_SUCCESS;
}
