// The qel library of the scripts (createTable), whose function is also table.create.
#include "plugin/lua/LuaLibraries.h"

namespace
{
int optional_size(lua_State *L, int arg)
{
    const lua_Integer n = luaL_optinteger(L, arg, 0);
    return n > 0 ? (n > 0x7FFFFFF ? 0x7FFFFFF : (int)n) : 0; // a negative size is no room
}

// A new table with room for narr array and nrec hash entries.
int qel_createTable(lua_State *L)
{
    const int narr = optional_size(L, 1);
    const int nrec = optional_size(L, 2);
    lua_createtable(L, narr, nrec);
    return 1;
}
} // namespace

int openQelLibrary(lua_State *L)
{
    static const luaL_Reg functions[] = {{"createTable", qel_createTable}, {nullptr, nullptr}};
    luaL_register(L, "qel", functions);
    lua_getglobal(L, "table");
    if (lua_istable(L, -1))
    {
        lua_pushcfunction(L, qel_createTable);
        lua_setfield(L, -2, "create");
    }
    lua_pop(L, 1);
    return 1;
}
