// Argument checks shared by the Lua libraries, beyond the standard luaL_check* family.
#pragma once

#include <lua.hpp>

// A number with an integral value (a numeric string is not one); a standard argument error
// otherwise ("integer expected, got <type>" or "number has no integer representation").
lua_Integer checkStrictInteger(lua_State *L, int arg);
