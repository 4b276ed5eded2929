// The program's own plug-in entry: the same instance the plug-in library makes, here linked in.
#include "platform/vst2/plugin_entry.h"
#include "plugin/vst2/GenericVSTPlugin.h"

AEffect *VSTPluginMain(audioMasterCallback audioMaster)
{
    return vst2::pluginMain(audioMaster, createGenericVSTPlugin);
}
