// The controller state's library `host`: display updates and the NKS host extension, answered by
// the plug-in object stored under the registry key "HostInstance".
#pragma once

#include <lua.hpp>

class HostServices;

// Stores the plug-in under "HostInstance" and registers the library (the table is popped).
void registerHostLibrary(lua_State *L, HostServices *plugin);
