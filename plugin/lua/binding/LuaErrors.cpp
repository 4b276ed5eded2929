/*
 * Brings Lua errors into native code as exceptions. luaTracebackHandler runs while the failed
 * call's stack still exists, so the traceback can show it; throwLuaError then cleans up after the
 * call and throws.
 */
#include "plugin/lua/binding/LuaErrors.h"

#include "plugin/lua/binding/LuaException.h"

#include <stdio.h>
#include <string>

int luaTracebackHandler(lua_State *L)
{
    const int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return 1; // the error value, unchanged
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1))
    {
        lua_settop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1))
    {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

void throwLuaError(lua_State *L)
{
    if (lua_gettop(L) == 0)
        throw LuaIntf::LuaException("unknown error");
    const int type = lua_type(L, -1);
    std::string message = "unknown error";
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        size_t length = 0;
        const char *text = lua_tolstring(L, -1, &length);
        // Copied by length, so embedded zeros survive, and before the pop, after which Lua may
        // collect the string.
        message.assign(text, length);
    }
    lua_pop(L, 1);
    // Popped only if it really is the handler, so other values of the caller stay.
    if (lua_gettop(L) > 0 && lua_tocfunction(L, -1) == luaTracebackHandler)
        lua_pop(L, 1);
    throw LuaIntf::LuaException(message);
}

void reportLuaDisplayException(const std::exception &error)
{
    fprintf(stderr,
            "Caught exception calling Lua from QelSynthController::GetParameterDisplay(): %s\n",
            error.what());
}
