// The library entries of the plug-in: VSTPluginMain and its older name main.
#include "platform/vst2/plugin_entry.h"
#include "plugin/vst2/GenericVSTPlugin.h"

AEffect *VSTPluginMain(audioMasterCallback audioMaster)
{
    return vst2::pluginMain(audioMaster, createGenericVSTPlugin);
}

AEffect *vst2_main_entry(audioMasterCallback audioMaster)
{
    return vst2::pluginMain(audioMaster, createGenericVSTPlugin);
}
