#include "plugin/lua/lua_synth_buffer.h"

#include "plugin/lua/lua_module.h"

#include <string.h>

namespace
{
const int N = LUA_SYNTH_BUFFER_SAMPLES;

// Every function of the type holds the metatable as an upvalue, so telling a buffer from other
// values compares metatables by identity instead of looking the type name up in the registry on
// every element access.
const int methodMetatable = lua_upvalueindex(1);

LuaSynthBuffer *buffer_at(lua_State *L, int index, int metatable)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    const bool same = lua_rawequal(L, -1, metatable) != 0;
    lua_pop(L, 1);
    return same ? (LuaSynthBuffer *)lua_touserdata(L, index) : nullptr;
}

float *check_samples(lua_State *L, int index, int metatable)
{
    LuaSynthBuffer *buffer = buffer_at(L, index, metatable);
    if (buffer == nullptr)
        luaL_typerror(L, index, LUA_SYNTH_BUFFER_TYPE);
    if (buffer->samples == nullptr)
        luaL_error(L, "Buffer is no longer attached to a module.");
    return buffer->samples;
}

// A sample number: an integral number from 1 to 512; the 0-based offset.
int check_sample_index(lua_State *L, int index)
{
    const lua_Number k = luaL_checknumber(L, index);
    if (k >= 1 && k <= N && (lua_Number)(int)k == k) // false for NaN too
        return (int)k - 1;
    return luaL_error(L, "Bad buffer index %s (expected an integer from 1 to 512).",
                      lua_tostring(L, index));
}

// The other operand when it is a buffer; null for a number; an argument error otherwise.
float *number_or_buffer(lua_State *L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return nullptr;
    if (buffer_at(L, index, methodMetatable) == nullptr)
        luaL_typerror(L, index, "number or buffer");
    return check_samples(L, index, methodMetatable);
}

int buffer_add(lua_State *L)
{
    float *x = check_samples(L, 1, methodMetatable);
    const float *other = number_or_buffer(L, 2);
    if (other == nullptr)
    {
        const float value = (float)lua_tonumber(L, 2);
        for (int i = 0; i < N; ++i)
            x[i] += value;
        return 0;
    }
    const float gain = (float)luaL_optnumber(L, 3, 1.0);
    for (int i = 0; i < N; ++i)
        x[i] += other[i] * gain;
    return 0;
}

int buffer_init(lua_State *L)
{
    float *x = check_samples(L, 1, methodMetatable);
    const float value = (float)luaL_optnumber(L, 2, 0.0);
    for (int i = 0; i < N; ++i)
        x[i] = value;
    return 0;
}

int buffer_copy(lua_State *L)
{
    float *x = check_samples(L, 1, methodMetatable);
    const float *other = check_samples(L, 2, methodMetatable);
    memmove(x, other, N * sizeof(float));
    return 0;
}

int buffer_multiply(lua_State *L)
{
    float *x = check_samples(L, 1, methodMetatable);
    const float *other = number_or_buffer(L, 2);
    if (other == nullptr)
    {
        const float value = (float)lua_tonumber(L, 2);
        for (int i = 0; i < N; ++i)
            x[i] *= value;
        return 0;
    }
    for (int i = 0; i < N; ++i)
        x[i] *= other[i];
    return 0;
}

const char *const methodNames[] = {"Add", "Init", "Copy", "Multiply"};
const lua_CFunction methods[] = {buffer_add, buffer_init, buffer_copy, buffer_multiply};
const int methodCount = 4;

// The methods are upvalues made once, so a method lookup inside a Lua module's process
// function creates no closure; the metatable comes after them.
const int indexMetatable = lua_upvalueindex(methodCount + 1);
const int newIndexMetatable = lua_upvalueindex(1);

int buffer_index(lua_State *L)
{
    float *x = check_samples(L, 1, indexMetatable);
    if (lua_type(L, 2) == LUA_TSTRING)
    {
        const char *key = lua_tostring(L, 2);
        for (int i = 0; i < methodCount; ++i)
            if (strcmp(key, methodNames[i]) == 0)
            {
                lua_pushvalue(L, lua_upvalueindex(i + 1));
                return 1;
            }
        return luaL_error(L, "Unknown buffer method: %s", key);
    }
    lua_pushnumber(L, x[check_sample_index(L, 2)]);
    return 1;
}

int buffer_newindex(lua_State *L)
{
    float *x = check_samples(L, 1, newIndexMetatable);
    const int i = check_sample_index(L, 2);
    x[i] = (float)luaL_checknumber(L, 3);
    return 0;
}
} // namespace

void lua_synth_buffer_register(lua_State *L)
{
    if (luaL_newmetatable(L, LUA_SYNTH_BUFFER_TYPE) != 0)
    {
        const int metatable = lua_gettop(L);
        for (int i = 0; i < methodCount; ++i)
        {
            lua_pushvalue(L, metatable);
            lua_pushcclosure(L, methods[i], 1);
        }
        lua_pushvalue(L, metatable);
        lua_pushcclosure(L, buffer_index, methodCount + 1);
        lua_setfield(L, metatable, "__index");
        lua_pushvalue(L, metatable);
        lua_pushcclosure(L, buffer_newindex, 1);
        lua_setfield(L, metatable, "__newindex");
    }
    lua_pop(L, 1);
    // A state that has the buffer type is one whose graph may hold Lua modules.
    acceptLuaModuleState(L);
}

LuaSynthBuffer *lua_synth_buffer_push(lua_State *L, float *samples)
{
    auto *buffer = (LuaSynthBuffer *)lua_newuserdata(L, sizeof(LuaSynthBuffer));
    buffer->samples = samples;
    lua_synth_buffer_register(L);
    luaL_getmetatable(L, LUA_SYNTH_BUFFER_TYPE);
    lua_setmetatable(L, -2);
    return buffer;
}

LuaSynthBuffer *lua_synth_buffer_to(lua_State *L, int index)
{
    auto *buffer = (LuaSynthBuffer *)lua_touserdata(L, index);
    if (buffer == nullptr || lua_islightuserdata(L, index) || !lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, LUA_SYNTH_BUFFER_TYPE);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? buffer : nullptr;
}
