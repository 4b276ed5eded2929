// Reading native arguments from and pushing native results to the Lua stack: one template for
// every supported type (arithmetic types, strings, LuaReference).
#pragma once

#include "plugin/lua/binding/LuaReference.h"

#include <lua.hpp>

#include <limits>
#include <math.h>
#include <string>
#include <type_traits>

namespace LuaIntf
{
template <class>
inline constexpr bool unsupportedType = false;

// The standard number check, truncated toward zero and held inside the integer's range.
template <class I>
I truncateToInteger(lua_Number n)
{
    if (isnan(n))
        return 0;
    if (n <= (lua_Number)std::numeric_limits<I>::min())
        return std::numeric_limits<I>::min();
    if (n >= (lua_Number)std::numeric_limits<I>::max())
        return std::numeric_limits<I>::max();
    return (I)n;
}

template <class T>
struct LuaStack
{
    using Value = std::decay_t<T>;

    static Value get(lua_State *L, int index)
    {
        if constexpr (std::is_same_v<Value, bool>)
            return lua_toboolean(L, index) != 0;
        else if constexpr (std::is_integral_v<Value>)
            return truncateToInteger<Value>(luaL_checknumber(L, index));
        else if constexpr (std::is_floating_point_v<Value>)
            return (Value)luaL_checknumber(L, index);
        else if constexpr (std::is_same_v<Value, std::string>)
        {
            size_t length = 0;
            const char *text = luaL_checklstring(L, index, &length);
            return std::string(text, length);
        }
        else if constexpr (std::is_same_v<Value, const char *>)
            return luaL_checkstring(L, index);
        else if constexpr (std::is_same_v<Value, LuaReference>)
            return LuaReference(L, index); // an absent argument gives an empty handle
        else
            static_assert(unsupportedType<Value>, "no Lua conversion for this type");
    }

    static void push(lua_State *L, const Value &value)
    {
        if constexpr (std::is_same_v<Value, bool>)
            lua_pushboolean(L, value);
        else if constexpr (std::is_arithmetic_v<Value>)
            lua_pushnumber(L, (lua_Number)value);
        else if constexpr (std::is_same_v<Value, std::string>)
            lua_pushlstring(L, value.data(), value.size());
        else if constexpr (std::is_same_v<Value, const char *>)
            lua_pushstring(L, value);
        else if constexpr (std::is_same_v<Value, LuaReference>)
            value.push();
        else
            static_assert(unsupportedType<Value>, "no Lua conversion for this type");
    }
};
} // namespace LuaIntf
