// The Lua tables of the parameter-converter wrapper: the six graph functions handed to the
// converter script (closures over the engine), and the controller's dspController library.
#pragma once

#include <lua.hpp>

class LuaSynthInterface;

// Pushes a new table of getParameter, setParameter, getDirectParameter, setDirectParameter,
// getModuleIdFromName and getParameterIdFromName, each with the engine's handle as its upvalue
// (LuaEngineHandle: live and bound to this state, or the functions do nothing).
void pushOldSchoolParameterFunctions(lua_State *L, LuaSynthInterface *engine);
// Registers the global dspController (type, loadInternalPreset, saveInternalPreset, softReset),
// which finds its wrapper under the registry key "OldSchoolSynthWrapperInstance"; the table is
// left on the stack, as library registration leaves it.
int openDspControllerLibrary(lua_State *L);
