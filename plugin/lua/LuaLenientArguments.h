// Lenient Lua arguments: a missing argument or one of another type reads as 0 or false, and a
// number too large for the integer reads as the nearest one it has (not a number reads as 0).
#pragma once

#include <lua.hpp>

#include <stdint.h>

inline double lenientNumber(lua_State *L, int arg)
{
    return lua_type(L, arg) == LUA_TNUMBER ? (double)lua_tonumber(L, arg) : 0.0;
}

inline int64_t lenientInteger(lua_State *L, int arg)
{
    const double x = lenientNumber(L, arg);
    if (!(x == x))
        return 0;
    if (x >= 9.2e18)
        return INT64_MAX;
    if (x <= -9.2e18)
        return INT64_MIN;
    return (int64_t)x;
}

inline bool lenientBoolean(lua_State *L, int arg)
{
    return lua_type(L, arg) == LUA_TBOOLEAN && lua_toboolean(L, arg) != 0;
}
