// Error plumbing between Lua and native code: a message handler that adds a traceback, the turn
// of a failed protected call into a LuaIntf::LuaException, and the report of one to the user.
#pragma once

#include <lua.hpp>

#include <exception>

// Message handler for protected calls: a string or number error goes through debug.traceback
// when that is a function; any other error value comes back unchanged.
int luaTracebackHandler(lua_State *L);

// After a failed protected call that used luaTracebackHandler: pops the error value and the
// handler below it and throws LuaIntf::LuaException with the error text ("unknown error" when
// the stack is empty or the value is neither a string nor a number).
[[noreturn]] void throwLuaError(lua_State *L);

// "Caught exception calling Lua from QelSynthController::GetParameterDisplay(): <what>" on the
// standard error stream.
void reportLuaDisplayException(const std::exception &error);
