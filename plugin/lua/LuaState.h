// Creating and closing the system's Lua states. Each state knows the object that owns it (the
// synth controller, a synth wrapper, a GUI component) through a private registry key.
#pragma once

#include <lua.hpp>

lua_State *createLuaState(void *owner);
void *getLuaStateOwner(lua_State *L);
void closeLuaState(lua_State *L);
