// The audio buffer that Lua modules work on: a full user data with the registry metatable
// "LUA_SYNTH_BUFFER_TYPE", naming a block of 512 samples that it does not own. Samples are
// numbered 1 to 512 (checked); the methods Add, Init, Copy and Multiply work on the whole block
// in place and allocate nothing.
#pragma once

#include <lua.hpp>

#define LUA_SYNTH_BUFFER_TYPE    "LUA_SYNTH_BUFFER_TYPE"
#define LUA_SYNTH_BUFFER_SAMPLES 512

struct LuaSynthBuffer
{
    float *samples; // null once the block is gone: every use is then a Lua error
};

// Creates the metatable with __index and __newindex when it does not exist yet, and lets
// lua_module creation texts name this state (acceptLuaModuleState); the stack is left as it was.
void lua_synth_buffer_register(lua_State *L);
// A new buffer over the block (which may be null for now); registers the type when needed.
LuaSynthBuffer *lua_synth_buffer_push(lua_State *L, float *samples);
// The buffer at that stack index, or null when the value is not one.
LuaSynthBuffer *lua_synth_buffer_to(lua_State *L, int index);
