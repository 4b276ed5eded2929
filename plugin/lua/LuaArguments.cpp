/*
 * Accepts only true Lua numbers, testing the type first because lua_tonumber would also convert
 * numeric strings.
 */
#include "plugin/lua/LuaArguments.h"

#include <math.h>

lua_Integer checkStrictInteger(lua_State *L, int arg)
{
    if (lua_type(L, arg) != LUA_TNUMBER)
        luaL_typerror(L, arg, "integer");
    const lua_Number n = lua_tonumber(L, arg);
    // NaN fails the comparison with its own floor; infinities pass it and are stopped by the
    // range.
    if (!(n == floor(n)) || n < -9.2e18 || n > 9.2e18)
        luaL_argerror(L, arg, "number has no integer representation");
    return (lua_Integer)n;
}
