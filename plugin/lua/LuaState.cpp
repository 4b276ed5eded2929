#include "plugin/lua/LuaState.h"

#include "plugin/lua/LuaCalls.h"

namespace
{
const char ownerKey = 0; // its address is the registry key
}

lua_State *createLuaState(void *owner)
{
    // The standard allocator and panic function ("PANIC: unprotected error in call to Lua API").
    lua_State *L = luaL_newstate();
    if (L == nullptr)
        return nullptr;
    lua_pushlightuserdata(L, (void *)&ownerKey);
    lua_pushlightuserdata(L, owner);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // The libraries are not open yet, so this changes nothing; the process locale is left as the
    // host set it.
    runLuaString(L, "os.setlocale('C')", 0, true);
    return L;
}

void *getLuaStateOwner(lua_State *L)
{
    if (L == nullptr)
        return nullptr;
    lua_pushlightuserdata(L, (void *)&ownerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    void *owner = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return owner;
}

void closeLuaState(lua_State *L)
{
    if (L != nullptr)
        lua_close(L);
}
