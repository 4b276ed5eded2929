// The module type "lua_module": a module whose processing, parameter setting and parameter
// reading are Lua functions of the graph's state, found in registry tables keyed by the
// module's instance name. Its input and output buffers reach Lua as LUA_SYNTH_BUFFER_TYPE.
#pragma once

#include "modular/module.h"

#include <lua.hpp>

#define LUA_SYNTH_MODULE_PROCESS "LUA_SYNTH_MODULE_PROCESS"
#define LUA_SYNTH_MODULE_SET     "LUA_SYNTH_MODULE_SET"
#define LUA_SYNTH_MODULE_GET     "LUA_SYNTH_MODULE_GET"
#define LUA_SYNTH_MODULE_INPUTS  "LUA_SYNTH_MODULE_INPUTS"
#define LUA_SYNTH_MODULE_OUTPUTS "LUA_SYNTH_MODULE_OUTPUTS"

// Remembered parameter values per module; a value for a further id is dropped and counted.
#define LUA_MODULE_MAX_VALUES 256

extern "C"
{
    // "%f %d %d %d %p %63s": sample rate, buffer size, input count, output count, the Lua
    // state's address, instance name. Null for an unreadable text, a negative count or a state
    // that was not accepted (acceptLuaModuleState) or is closed.
    t_module *create_lua_module(const char *text);
}

// Lets creation texts name this state until it is closed; the stack is left as it was.
// lua_synth_buffer_register does this too.
void acceptLuaModuleState(lua_State *L);
// Remembered values dropped because the module's table was full.
unsigned lua_module_dropped_values(const t_module *m);
