// LuaSocket for the scripts: its core as the global socket and its MIME core as the global mime.
#include "plugin/lua/LuaLibraries.h"

// The cores of Debian's LuaSocket (its headers need a header it does not install).
extern "C" int luaopen_socket_core(lua_State *L);
extern "C" int luaopen_mime_core(lua_State *L);

int luaopen_libqel_mime_core(lua_State *L)
{
    return luaopen_mime_core(L);
}

int openSocketLibrary(lua_State *L)
{
    const int top = lua_gettop(L);
    luaopen_socket_core(L);
    lua_settop(L, top + 1);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "socket");
    return 1;
}
