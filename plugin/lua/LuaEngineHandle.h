// How Lua closures that act on one engine carry it: a full user data holding the engine's
// address, made once per engine in the engine's own state and emptied when the engine goes. The
// engine is checked once, when its handle is made; a closure then reads the handle alone (no
// process-wide registry or lock on the audio path), and a closure kept past its engine finds none.
#pragma once

#include <lua.hpp>

class LuaSynthInterface;

// Pushes the engine's handle, made the first time; an empty handle when the engine is not live
// or is not bound to this state.
void pushLuaEngineHandle(lua_State *L, LuaSynthInterface *engine);
// The engine of the handle at that index (an upvalue index too); null for an empty handle or a
// value that is no handle.
LuaSynthInterface *luaEngineAt(lua_State *L, int index);
// Empties the engine's handle in its state and forgets it; the engine calls this when it goes.
void forgetLuaEngineHandle(lua_State *L, LuaSynthInterface *engine);
