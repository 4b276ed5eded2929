// The native closures through which Lua calls bound functions. Upvalue 1 is a userdata holding
// the native function (tagged with its type, so a script that swaps upvalues gets an error, not
// a call through the wrong type). A member wrapper checks its object first; every wrapper turns
// a std::exception thrown by the function into a Lua error with its what() text.
#pragma once

#include "plugin/lua/binding/CppObject.h"
#include "plugin/lua/binding/LuaStack.h"

#include <lua.hpp>

#include <exception>
#include <string>
#include <tuple>
#include <utility>

namespace LuaIntf
{
template <class F>
struct FunctionTag
{
    static const char tag;
};
template <class F>
const char FunctionTag<F>::tag = 0;

template <class F>
struct StoredFunction
{
    const void *tag;
    F function;
};

template <class F>
void pushStoredFunction(lua_State *L, F function)
{
    auto *stored = (StoredFunction<F> *)lua_newuserdata(L, sizeof(StoredFunction<F>));
    stored->tag = &FunctionTag<F>::tag;
    stored->function = function;
}

template <class F>
F storedFunction(lua_State *L)
{
    const int up = lua_upvalueindex(1);
    auto *stored = (StoredFunction<F> *)lua_touserdata(L, up);
    if (lua_type(L, up) != LUA_TUSERDATA || lua_objlen(L, up) != sizeof(StoredFunction<F>) ||
        stored->tag != &FunctionTag<F>::tag)
        luaL_error(L, "bound function lost its native function");
    return stored->function;
}

// Calls the function with the converted arguments and pushes its result, if any.
template <class R, class Call>
int callAndPush(lua_State *L, Call &&call)
{
    std::string message;
    try
    {
        if constexpr (std::is_void_v<R>)
        {
            call();
            return 0;
        }
        else
        {
            LuaStack<R>::push(L, call());
            return 1;
        }
    }
    catch (const std::exception &e)
    {
        message = e.what();
    }
    lua_pushlstring(L, message.data(), message.size());
    return lua_error(L);
}

template <class T, bool IsConst, class R, class... Args>
struct MemberFunctionType
{
    using Type = R (T::*)(Args...);
};
template <class T, class R, class... Args>
struct MemberFunctionType<T, true, R, Args...>
{
    using Type = R (T::*)(Args...) const;
};

template <class T, bool IsConst, class R, class... Args, size_t... I>
int callMember(lua_State *L, std::index_sequence<I...>)
{
    using F = typename MemberFunctionType<T, IsConst, R, Args...>::Type;
    const F function = storedFunction<F>(L);
    T *object = (T *)checkBoundObject(L, 1, classKeyOf<T>(), IsConst ? constKeyOf<T>() : nullptr);
    // Braces convert the arguments left to right.
    std::tuple<typename LuaStack<Args>::Value...> args{LuaStack<Args>::get(L, 2 + (int)I)...};
    (void)args;
    return callAndPush<R>(L, [&]() -> R { return (object->*function)(std::get<I>(args)...); });
}

template <class T, bool IsConst, class R, class... Args>
int callBoundMemberFunction(lua_State *L)
{
    return callMember<T, IsConst, R, Args...>(L, std::index_sequence_for<Args...>{});
}

template <class R, class... Args, size_t... I>
int callFree(lua_State *L, std::index_sequence<I...>)
{
    using F = R (*)(Args...);
    const F function = storedFunction<F>(L);
    std::tuple<typename LuaStack<Args>::Value...> args{LuaStack<Args>::get(L, 1 + (int)I)...};
    (void)args;
    return callAndPush<R>(L, [&]() -> R { return function(std::get<I>(args)...); });
}

template <class R, class... Args>
int callBoundFunction(lua_State *L)
{
    return callFree<R, Args...>(L, std::index_sequence_for<Args...>{});
}

// Pushes the closure of a bound member function.
template <class T, class R, class... Args>
void pushMemberFunction(lua_State *L, R (T::*function)(Args...))
{
    pushStoredFunction(L, function);
    lua_pushcclosure(L, callBoundMemberFunction<T, false, R, Args...>, 1);
}

template <class T, class R, class... Args>
void pushMemberFunction(lua_State *L, R (T::*function)(Args...) const)
{
    pushStoredFunction(L, function);
    lua_pushcclosure(L, callBoundMemberFunction<T, true, R, Args...>, 1);
}

template <class R, class... Args>
void pushFreeFunction(lua_State *L, R (*function)(Args...))
{
    pushStoredFunction(L, function);
    lua_pushcclosure(L, callBoundFunction<R, Args...>, 1);
}
} // namespace LuaIntf
