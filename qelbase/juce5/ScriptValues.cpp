/*
 * Wraps fonts and images as Lua userdata told apart by their metatables. Pushing copies the value
 * to the heap and stores its pointer, checking verifies the type and returns that pointer, and the
 * collectors delete the object. A type must be registered in a state before its values are pushed,
 * or they get no metatable and are never deleted.
 */
#include "qelbase/juce5/ScriptValues.h"

#include "qelbase/juce5/Bitmaps.h"

namespace qel
{
const char *const fontTypeName = "LuaComponent.font";
const char *const bitmapTypeName = "LuaComponent.bitmap";

namespace
{
int collectFont(lua_State *L)
{
    auto **slot = static_cast<ScriptFont **>(luaL_checkudata(L, 1, fontTypeName));
    // The slot is nulled afterwards, so a repeated __gc call deletes nothing and checkFont answers
    // null.
    delete *slot;
    *slot = nullptr;
    return 0;
}

// Drops this value's handle only: a cached image lives on through the cache's own handle.
int collectBitmap(lua_State *L)
{
    auto **slot = static_cast<juce::Image **>(luaL_checkudata(L, 1, bitmapTypeName));
    delete *slot;
    *slot = nullptr;
    return 0;
}

void registerType(lua_State *L, const char *name, lua_CFunction collector)
{
    // On a repeated registration this pushes the existing metatable, whose __gc is then set again.
    luaL_newmetatable(L, name);
    lua_pushcfunction(L, collector);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

// The pointer is set only once the userdata exists, so a failing allocation leaks nothing.
template <typename T>
void pushOwned(lua_State *L, const char *typeName, const T &value)
{
    auto **slot = static_cast<T **>(lua_newuserdata(L, sizeof(T *)));
    *slot = nullptr;
    luaL_getmetatable(L, typeName);
    lua_setmetatable(L, -2);
    *slot = new T(value);
}
} // namespace

void registerScriptValueTypes(lua_State *L)
{
    registerFontType(L);
    registerType(L, bitmapTypeName, collectBitmap);
    registerBitmapMethods(L);
}

void registerFontType(lua_State *L)
{
    registerType(L, fontTypeName, collectFont);
}

void pushFont(lua_State *L, const ScriptFont &font)
{
    pushOwned(L, fontTypeName, font);
}

ScriptFont *checkFont(lua_State *L, int index)
{
    return *static_cast<ScriptFont **>(luaL_checkudata(L, index, fontTypeName));
}

void pushBitmap(lua_State *L, const juce::Image &image)
{
    pushOwned(L, bitmapTypeName, image);
}

juce::Image *checkBitmap(lua_State *L, int index)
{
    return *static_cast<juce::Image **>(luaL_checkudata(L, index, bitmapTypeName));
}
} // namespace qel
