// The library entries of a VST 2 plug-in. A plug-in library includes this once and defines both
// entries, each answering vst2::pluginMain with its own creator; they are its only exports.
#pragma once

#include "platform/vst2/AudioEffect.h"

#define QEL_VST2_EXPORT __attribute__((visibility("default")))

extern "C"
{
    QEL_VST2_EXPORT AEffect *VSTPluginMain(audioMasterCallback audioMaster);
    // "main" is the older name of the same entry; C++ reserves that name for the program's own
    // main, so the definition goes by another one and takes "main" as its symbol.
    QEL_VST2_EXPORT AEffect *vst2_main_entry(audioMasterCallback audioMaster) __asm__("main");
}

namespace vst2
{
using EffectCreator = AudioEffect *(*)(audioMasterCallback audioMaster);

// Asks the host for its version with no effect (a host answering 0 gets no plug-in), then
// creates the effect and answers its record; null when creation fails.
AEffect *pluginMain(audioMasterCallback audioMaster, EffectCreator create);
} // namespace vst2
