// Creating and closing the system's Lua states. Each state knows the object that owns it (the
// synth controller, a synth wrapper, a GUI component) through a private registry key.
#pragma once

#include <lua.hpp>

#include <string>

lua_State *createLuaState(void *owner);
void *getLuaStateOwner(lua_State *L);
void closeLuaState(lua_State *L);

// A state whose bootstrap found no support script at the path it looked in (expanded) is marked
// with that path: with nothing of the product's in it, its calls fail without a report each, the
// missing folder having been named once (by the controller that owns it).
void markSupportScriptMissing(lua_State *L, const std::string &expandedPath);
// That path; empty for a state whose support script was found or that looked for none.
std::string missingSupportScript(lua_State *L);
