// The global functions given to every Lua state.
#include "platform/clock.h"
#include "platform/debugger.h"
#include "platform/text_scan.h"
#include "platform/thread.h"
#include "plugin/lua/LuaArguments.h"
#include "plugin/lua/LuaCalls.h"
#include "plugin/lua/LuaLibraries.h"

#include <string>

namespace
{
int global_msleep(lua_State *L)
{
    const lua_Integer ms = checkStrictInteger(L, 1);
    thread_sleep(ms > 0 ? (ms > 0x7FFFFFFF ? 0x7FFFFFFF : (int)ms) : 0);
    return 0;
}

int global_timestamp(lua_State *L)
{
    lua_pushnumber(L, (lua_Number)clock_stamp(nullptr) * 1e-9);
    return 1;
}

int global_c_traceback(lua_State *L)
{
    lua_pushstring(L, "traceback not supported on Windows");
    return 1;
}

int global_isDebugging(lua_State *L)
{
    bool debugging = debugger_present();
    if (!debugging)
    {
        runLuaString(L, "return os.getenv('QEL_IS_DEBUGGING') ~= nil", 1, true);
        debugging = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pushboolean(L, debugging);
    return 1;
}

int global_stringToPtr(lua_State *L)
{
    const char *text = luaL_checkstring(L, 1);
    void *pointer = nullptr;
    if (text_scan(text, "%p", &pointer) != 1)
        pointer = nullptr;
    lua_pushlightuserdata(L, pointer);
    return 1;
}

int global_ptrToString(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
    char text[32];
    text_printf(text, sizeof text, "%p", lua_touserdata(L, 1));
    lua_pushstring(L, text);
    return 1;
}

int global_pcallLocked(lua_State *L)
{
    luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    const int argumentCount = lua_gettop(L) - 2;
    if (lua_pcall(L, argumentCount, LUA_MULTRET, 0) != 0)
    {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, 2);
    return lua_gettop(L) - 1;
}

// Builds the line of debugPrint: tostring of each argument followed by a tab, then a newline.
int join_arguments(lua_State *L)
{
    const int n = lua_gettop(L);
    std::string line;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i)
    {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char *s = lua_tolstring(L, -1, &length);
        if (s == nullptr)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        line.append(s, length);
        line.push_back('\t');
        lua_pop(L, 1);
    }
    line.push_back('\n');
    lua_pushlstring(L, line.data(), line.size());
    return 1;
}

int global_debugPrint(lua_State *L)
{
    const int n = lua_gettop(L);
    lua_pushcfunction(L, join_arguments);
    lua_insert(L, 1);
    lua_pcall(L, n, 1, 0); // on failure the error message takes the line's place
    const char *text = lua_tostring(L, -1);
    debug_output(text != nullptr ? text : "error in debug_print");
    return 0;
}

int global_isDebugBuild(lua_State *L)
{
    lua_pushboolean(L, 0);
    return 1;
}

int global_getBitness(lua_State *L)
{
    lua_pushinteger(L, 64);
    return 1;
}

void register_all(lua_State *L, const luaL_Reg *functions)
{
    for (; functions->name != nullptr; ++functions)
    {
        lua_pushcfunction(L, functions->func);
        lua_setglobal(L, functions->name);
    }
}
} // namespace

int registerGlobalFunctions(lua_State *L)
{
    static const luaL_Reg functions[] = {
        {"msleep", global_msleep},           {"timestamp", global_timestamp},
        {"c_traceback", global_c_traceback}, {"isDebugging", global_isDebugging},
        {"stringToPtr", global_stringToPtr}, {"ptrToString", global_ptrToString},
        {"pcallLocked", global_pcallLocked}, {nullptr, nullptr}};
    register_all(L, functions);
    return 0;
}

int registerDebugFunctions(lua_State *L)
{
    static const luaL_Reg functions[] = {{"debugPrint", global_debugPrint},
                                         {"isDebugBuild", global_isDebugBuild},
                                         {"getBitness", global_getBitness},
                                         {nullptr, nullptr}};
    register_all(L, functions);
    return 0;
}
