/*
 * Ties an engine to its Lua state through a small user data block that can be emptied while
 * closures still hold it. pushLuaEngineHandle finds or makes the block in a registry table keyed
 * by engine address, luaEngineAt reads it back after checking its metatable, and
 * forgetLuaEngineHandle clears it.
 */
#include "plugin/lua/LuaEngineHandle.h"

#include "plugin/LiveObjects.h"
#include "plugin/graph/LuaSynthInterface.h"

namespace
{
struct EngineHandle
{
    LuaSynthInterface *engine;
};

// Their addresses key the registry's table of handles (engine address -> handle) and the
// handles' metatable, which tells a handle from any other user data.
const char handlesKey = 0;
const char metatableKey = 0;

// Pushes registry[key], made as a new table the first time.
void push_registry_table(lua_State *L, const char *key)
{
    lua_pushlightuserdata(L, (void *)key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, (void *)key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

EngineHandle *push_new_handle(lua_State *L, LuaSynthInterface *engine)
{
    auto *handle = (EngineHandle *)lua_newuserdata(L, sizeof(EngineHandle));
    handle->engine = engine;
    push_registry_table(L, &metatableKey);
    lua_setmetatable(L, -2);
    return handle;
}
} // namespace

void pushLuaEngineHandle(lua_State *L, LuaSynthInterface *engine)
{
    // The order matters: the pointer is looked up among the live objects before luaState()
    // dereferences it.
    const bool live = engine != nullptr &&
                      LiveObjects<LuaSynthInterface>::find(engine) != nullptr &&
                      engine->luaState() == L;
    if (!live)
    {
        // Not entered in the table, so a later push for a live engine still makes a real handle.
        push_new_handle(L, nullptr);
        return;
    }
    push_registry_table(L, &handlesKey);
    lua_pushlightuserdata(L, engine);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        push_new_handle(L, engine);
        lua_pushlightuserdata(L, engine);
        lua_pushvalue(L, -2);
        // The stack is table, handle, key, handle, so -4 is the table; the first handle remains as
        // the result.
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

LuaSynthInterface *luaEngineAt(lua_State *L, int index)
{
    auto *handle = (EngineHandle *)lua_touserdata(L, index);
    // lua_touserdata also answers for light user data, which has no EngineHandle behind it, hence
    // the type test.
    if (handle == nullptr || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    lua_pushlightuserdata(L, (void *)&metatableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool isHandle = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return isHandle ? handle->engine : nullptr;
}

void forgetLuaEngineHandle(lua_State *L, LuaSynthInterface *engine)
{
    if (L == nullptr || engine == nullptr)
        return;
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, (void *)&handlesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, engine);
        lua_rawget(L, -2);
        // Emptied before the entry is removed, because closures may still hold this same block.
        if (lua_type(L, -1) == LUA_TUSERDATA)
            ((EngineHandle *)lua_touserdata(L, -1))->engine = nullptr;
        lua_pop(L, 1);
        lua_pushlightuserdata(L, engine);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}
