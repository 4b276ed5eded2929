#include "plugin/lua/LuaState.h"

#include "plugin/lua/LuaCalls.h"

namespace
{
const char ownerKey = 0;                // its address is the registry key
const char missingSupportScriptKey = 0; // as ownerKey
} // namespace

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

void markSupportScriptMissing(lua_State *L, const std::string &expandedPath)
{
    if (L == nullptr)
        return;
    lua_pushlightuserdata(L, (void *)&missingSupportScriptKey);
    lua_pushlstring(L, expandedPath.data(), expandedPath.size());
    lua_rawset(L, LUA_REGISTRYINDEX);
}

std::string missingSupportScript(lua_State *L)
{
    if (L == nullptr)
        return std::string();
    lua_pushlightuserdata(L, (void *)&missingSupportScriptKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    size_t length = 0;
    const char *path = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    std::string result = path != nullptr ? std::string(path, length) : std::string();
    lua_pop(L, 1);
    return result;
}
