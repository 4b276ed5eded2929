// The builder through which native code offers modules, classes and functions to Lua:
//
//     LuaIntf::LuaBinding(L)
//         .beginModule("qel").addFunction("ShowContextMenu", showContextMenu).endModule()
//         .beginClass<Gain>("Gain").addFunction("setLevel", &Gain::setLevel).endClass();
//
// Each begin pushes its table and each end pops it, so a binding is written in nesting order.
// A name that the parent already holds is reused as it is: a class bound twice keeps its first
// tables, and anything else under the name is left alone.
#pragma once

#include "plugin/lua/binding/CppObject.h"
#include "plugin/lua/binding/LuaFunctions.h"
#include "plugin/lua/binding/LuaRegistration.h"

#include <lua.hpp>

namespace LuaIntf
{
class LuaBinding;

template <class Parent>
class LuaModule;

template <class T, class Parent>
class LuaClass
{
public:
    LuaClass(lua_State *state, int parentIndex, const char *name, Parent &owner)
        : L(state),
          parent(&owner)
    {
        created =
            bindLuaClass(L, parentIndex, name, staticKeyOf<T>(), classKeyOf<T>(), constKeyOf<T>());
        table = lua_gettop(L);
        usable = isStaticTableOfT();
    }

    bool wasCreated() const { return created; }
    int index() const { return table; }

    template <class R, class... Args>
    LuaClass &addFunction(const char *name, R (T::*function)(Args...))
    {
        if (usable)
        {
            pushMemberFunction(L, function);
            bindLuaMemberFunction(L, table, name, false);
        }
        return *this;
    }

    template <class R, class... Args>
    LuaClass &addFunction(const char *name, R (T::*function)(Args...) const)
    {
        if (usable)
        {
            pushMemberFunction(L, function);
            bindLuaMemberFunction(L, table, name, true);
        }
        return *this;
    }

    template <class R, class... Args>
    LuaClass &addStaticFunction(const char *name, R (*function)(Args...))
    {
        if (usable)
        {
            pushFreeFunction(L, function);
            bindLuaRawFunction(L, table, name);
        }
        return *this;
    }

    LuaClass &addStaticFunction(const char *name, lua_CFunction function)
    {
        if (usable)
        {
            lua_pushcfunction(L, function);
            bindLuaRawFunction(L, table, name);
        }
        return *this;
    }

    // A property read through a const member function and, when given, written through setter.
    template <class R, class V = int>
    LuaClass &addProperty(const char *name, R (T::*getter)() const, void (T::*setter)(V) = nullptr)
    {
        if (usable)
        {
            pushMemberFunction(L, getter);
            if (setter != nullptr)
                pushMemberFunction(L, setter);
            else
                lua_pushnil(L);
            bindLuaClassProperty(L, table, name, true);
        }
        return *this;
    }

    // A property of the class itself: getter called with no argument, setter with the value.
    LuaClass &addStaticProperty(const char *name, lua_CFunction getter,
                                lua_CFunction setter = nullptr)
    {
        if (usable)
        {
            lua_pushcfunction(L, getter);
            if (setter != nullptr)
                lua_pushcfunction(L, setter);
            else
                lua_pushnil(L);
            bindLuaTableProperty(L, table, name);
        }
        return *this;
    }

    Parent &endClass()
    {
        lua_settop(L, table - 1);
        return *parent;
    }

private:
    bool isStaticTableOfT() const
    {
        if (!lua_istable(L, table))
            return false;
        lua_pushlightuserdata(L, objectTypeKey());
        lua_rawget(L, table);
        const bool ours = lua_touserdata(L, -1) == staticKeyOf<T>();
        lua_pop(L, 1);
        return ours;
    }

    lua_State *L;
    Parent *parent;
    int table = 0;
    bool created = false;
    bool usable = false;
};

template <class Parent>
class LuaModule
{
public:
    LuaModule(lua_State *state, int parentIndex, const char *name, Parent &owner)
        : L(state),
          parent(&owner)
    {
        bindLuaModule(L, parentIndex, name);
        table = lua_gettop(L);
        usable = lua_istable(L, table);
    }

    int index() const { return table; }

    LuaModule &addFunction(const char *name, lua_CFunction function)
    {
        if (usable)
        {
            lua_pushcfunction(L, function);
            bindLuaRawFunction(L, table, name);
        }
        return *this;
    }

    template <class R, class... Args>
    LuaModule &addFunction(const char *name, R (*function)(Args...))
    {
        if (usable)
        {
            pushFreeFunction(L, function);
            bindLuaRawFunction(L, table, name);
        }
        return *this;
    }

    LuaModule &addProperty(const char *name, lua_CFunction getter, lua_CFunction setter = nullptr)
    {
        if (usable)
        {
            lua_pushcfunction(L, getter);
            if (setter != nullptr)
                lua_pushcfunction(L, setter);
            else
                lua_pushnil(L);
            bindLuaTableProperty(L, table, name);
        }
        return *this;
    }

    LuaModule<LuaModule> beginModule(const char *name)
    {
        return LuaModule<LuaModule>(L, table, name, *this);
    }

    template <class T>
    LuaClass<T, LuaModule> beginClass(const char *name)
    {
        return LuaClass<T, LuaModule>(L, table, name, *this);
    }

    // Pops the module table; the parent carries on.
    Parent &endModule()
    {
        lua_settop(L, table - 1);
        return *parent;
    }

private:
    lua_State *L;
    Parent *parent;
    int table = 0;
    bool usable = false;
};

// The root of a binding: the globals table.
class LuaBinding
{
public:
    explicit LuaBinding(lua_State *state) : L(state) {}

    LuaModule<LuaBinding> beginModule(const char *name)
    {
        return LuaModule<LuaBinding>(L, LUA_GLOBALSINDEX, name, *this);
    }

    template <class T>
    LuaClass<T, LuaBinding> beginClass(const char *name)
    {
        return LuaClass<T, LuaBinding>(L, LUA_GLOBALSINDEX, name, *this);
    }

private:
    lua_State *L;
};
} // namespace LuaIntf
