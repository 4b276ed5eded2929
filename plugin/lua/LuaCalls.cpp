/*
 * Carries calls from C++ into a Lua state and values back out, turning Lua errors into a false or
 * failed answer. hasLuaFunction leaves a found function on the stack, and callLuaFunction hands it
 * to protectedLuaCall; runLuaString and runLuaChunk compile text themselves. runLuaChunk copies
 * its results into LuaValue before it cuts the stack, so they stay readable after the state moves
 * on. It is also the only one here that takes a lock.
 */
#include "plugin/lua/LuaCalls.h"

#include "platform/critical_section_lock.h"
#include "plugin/lua/LuaState.h"

#include <stdio.h>

LuaValue LuaValue::fromNumber(double value)
{
    LuaValue v;
    v.kind = Number;
    v.number = value;
    return v;
}

LuaValue LuaValue::fromString(const std::string &value)
{
    LuaValue v;
    v.kind = String;
    v.text = value;
    return v;
}

LuaValue LuaValue::fromBoolean(bool value)
{
    LuaValue v;
    v.kind = Boolean;
    v.boolean = value;
    return v;
}

namespace
{
const char lookUpKey = 0; // its address keys the lookup function in a state's registry

// Looks the function up inside a protected call: a global table with an erroring __index (a
// strict-mode module) must not throw into the caller. Arguments: name, table name or nil.
int lookUpFunction(lua_State *L)
{
    const char *name = lua_tostring(L, 1);
    if (lua_isnil(L, 2))
        lua_getglobal(L, name);
    else
    {
        lua_getglobal(L, lua_tostring(L, 2));
        // Indexing nil would raise, so a missing table is answered with nil, which hasLuaFunction
        // reads as "no such function".
        if (!lua_istable(L, -1))
        {
            lua_pushnil(L);
            return 1;
        }
        lua_getfield(L, -1, name);
    }
    return 1;
}

// Pushes the lookup function, made once per state: a new closure per call would leave garbage in
// a state whose collector is stopped (the graph's, on the audio thread).
void push_look_up_function(lua_State *L)
{
    // Raw access by a static's address cannot meet a script's string key or run a metamethod.
    lua_pushlightuserdata(L, (void *)&lookUpKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isfunction(L, -1))
        return;
    lua_pop(L, 1);
    lua_pushcfunction(L, lookUpFunction);
    lua_pushlightuserdata(L, (void *)&lookUpKey);
    lua_pushvalue(L, -2);
    // Consumes the key and the copy; the original closure stays on top for the caller.
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void pushArgument(lua_State *L, const LuaValue &value)
{
    switch (value.kind)
    {
        case LuaValue::Number:
            lua_pushnumber(L, value.number);
            break;
        case LuaValue::String:
            lua_pushlstring(L, value.text.data(), value.text.size());
            break;
        case LuaValue::Boolean:
            lua_pushboolean(L, value.boolean);
            break;
        default:
            lua_pushnil(L);
            break;
    }
}

// Goes by the actual type, so the string "12" stays a String. Nil, tables and functions come back
// as Other with no content.
LuaValue copyValue(lua_State *L, int index)
{
    LuaValue v;
    switch (lua_type(L, index))
    {
        case LUA_TBOOLEAN:
            v = LuaValue::fromBoolean(lua_toboolean(L, index) != 0);
            break;
        case LUA_TNUMBER:
            v = LuaValue::fromNumber(lua_tonumber(L, index));
            break;
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char *s = lua_tolstring(L, index, &length);
            v = LuaValue::fromString(std::string(s, length));
            break;
        }
        default:
            break;
    }
    return v;
}
} // namespace

bool runLuaString(lua_State *L, const char *text, int keep, bool quiet)
{
    (void)quiet; // errors are dropped either way
    if (L == nullptr || text == nullptr)
        return false;
    const int top = lua_gettop(L);
    bool ok = luaL_loadstring(L, text) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
    // Cuts or pads to exactly keep values: with keep 1, a chunk that returns three leaves the
    // first, and one that returns nothing leaves nil.
    lua_settop(L, top + keep);
    return ok;
}

// The function and its arguments must already be on the stack; lua_pcall removes them on failure
// too, so popping the message leaves nothing of the call.
bool protectedLuaCall(lua_State *L, int argumentCount, int resultCount)
{
    if (lua_pcall(L, argumentCount, resultCount, 0) != 0)
    {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool hasLuaFunction(lua_State *L, const char *name, const char *tableName)
{
    if (L == nullptr || name == nullptr)
        return false;
    const int top = lua_gettop(L);
    push_look_up_function(L);
    lua_pushstring(L, name);
    if (tableName != nullptr)
        lua_pushstring(L, tableName);
    else
        lua_pushnil(L);
    // A failed lookup leaves a message and an unsuccessful one a non-function; resetting to top
    // clears either.
    if (lua_pcall(L, 2, 1, 0) != 0 || !lua_isfunction(L, -1))
    {
        lua_settop(L, top);
        return false;
    }
    return true;
}

bool callLuaFunction(lua_State *L, const char *name, const char *tableName, int resultCount)
{
    if (!hasLuaFunction(L, name, tableName))
        return false;
    return protectedLuaCall(L, 0, resultCount);
}

LuaCallResult runLuaChunk(lua_State *L, t_critical_section *lock, const char *text,
                          std::initializer_list<LuaValue> arguments)
{
    LuaCallResult result;
    if (L == nullptr || text == nullptr)
    {
        result.failed = true;
        return result;
    }
    CriticalSectionLock guard(lock);
    const int top = lua_gettop(L);
    const std::string chunk = std::string("local arg = {...};\n") + text;
    bool ok = luaL_loadbuffer(L, chunk.data(), chunk.size(), chunk.c_str()) == 0;
    if (ok)
    {
        // Pushed in order, so the first becomes arg[1]; one of kind Other is pushed as nil.
        for (const LuaValue &value : arguments)
            pushArgument(L, value);
        ok = lua_pcall(L, (int)arguments.size(), LUA_MULTRET, 0) == 0;
    }
    if (!ok)
    {
        // The pointer belongs to the string on the stack, so it is printed before the stack is
        // cut.
        const char *message = lua_tostring(L, -1);
        if (missingSupportScript(L).empty())
        {
            printf("Error: %s\n", message != nullptr ? message : "(error object is not a string)");
            fflush(stdout);
        }
        lua_settop(L, top);
        result.failed = true;
        return result;
    }
    const int newTop = lua_gettop(L);
    // With top 2 and three results, newTop is 5 and slots 3 to 5 are copied in return order.
    for (int i = top + 1; i <= newTop; ++i)
        result.values.push_back(copyValue(L, i));
    lua_settop(L, top);
    return result;
}
