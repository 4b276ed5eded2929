// The exports of the VST 3 library: the factory, and the module entry and exit that Linux hosts
// call around it.
#include "wrappers/vst3/Vst3PluginFactory.h"

#include <pluginterfaces/base/ipluginbase.h>

extern "C"
{
    SMTG_EXPORT_SYMBOL bool ModuleEntry(void *sharedLibraryHandle);
    SMTG_EXPORT_SYMBOL bool ModuleExit();
}

Steinberg::IPluginFactory *PLUGIN_API GetPluginFactory()
{
    return Vst3PluginFactory::acquire();
}

// Nothing to prepare or to end: the plug-in library is loaded when the first instance needs it.
bool ModuleEntry(void *)
{
    return true;
}

bool ModuleExit()
{
    return true;
}
