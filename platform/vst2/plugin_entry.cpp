/*
 * Guards the creation of a plug-in: both pointers and the host's version answer are checked before
 * the creator runs, and each failure comes back as a null record.
 */
#include "platform/vst2/plugin_entry.h"

#include "platform/process_end_host_calls.h"

#include <stdio.h>

AEffect *vst2::pluginMain(audioMasterCallback audioMaster, EffectCreator create)
{
    if (audioMaster == nullptr || create == nullptr)
        return nullptr;
    // Lives until the function returns, so it spans both the version query and the creator's own
    // calls to the host.
    ProcessEndHostCall counted;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try
    {
        AudioEffect *effect = create(audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    }
    catch (...)
    {
        // The host is C code: nothing may unwind into it.
        fprintf(stderr, "VSTPluginMain: the plug-in could not be created\n");
    }
    return nullptr;
}
