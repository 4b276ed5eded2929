// Binding a LuaSynthInterface into a Lua state: request 10 (the global library synthGraph, whose
// functions carry no interface) and request 1001 (the creation function and synthGraphLib,
// whose closures carry this interface, kept in the registry under the interface's address).
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/lua/lib_synthGraph.h"
#include "plugin/lua/lua_synth_buffer.h"

void LuaSynthInterface::bindState(lua_State *L)
{
    script = L;
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    lua_pushstring(L, LUA_SYNTH_INTERFACE_POINTER);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    luaL_register(L, "synthGraph", synth_graph_functions);
    lua_synth_buffer_register(L);
    lua_settop(L, top);
}

int LuaSynthInterface::bindCreationFunction(lua_State *L)
{
    if (L == nullptr)
        return -1;
    script = L;
    const int top = lua_gettop(L);
    const bool hasFunction = top >= 1 && lua_isfunction(L, top);
    lua_newtable(L); // T
    if (hasFunction)
    {
        lua_pushvalue(L, top);
        lua_setfield(L, -2, "synthCreationFunction");
    }
    lua_newtable(L); // L
    for (const luaL_Reg *entry = synth_graph_functions; entry->name != nullptr; ++entry)
    {
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, entry->func, 1);
        lua_setfield(L, -2, entry->name);
    }
    lua_setfield(L, -2, "synthGraphLib");
    lua_pushlightuserdata(L, this);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_synth_buffer_register(L);
    lua_settop(L, top);
    return 0;
}
