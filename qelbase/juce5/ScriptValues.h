// The two kinds of Lua value that carry the GUI's objects into scripts: fonts
// ("LuaComponent.font", a ScriptFont) and bitmaps ("LuaComponent.bitmap", a JUCE image). Each
// userdata holds one pointer to the object it owns and deletes when collected.
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <lua.hpp>

namespace qel
{
struct ScriptFont
{
    juce::Font font;
    float verticalOffset = 0.0f; // pixels added to y when the drawing list draws text
};

extern const char *const fontTypeName;
extern const char *const bitmapTypeName;

// Installs both metatables in the state (again on a shared state: the same functions).
void registerScriptValueTypes(lua_State *L);
// The font type alone, as libraries without bitmaps need it.
void registerFontType(lua_State *L);

void pushFont(lua_State *L, const ScriptFont &font);
// The font at the index; raises the usual type error for another value. Null for a collected font.
ScriptFont *checkFont(lua_State *L, int index);

void pushBitmap(lua_State *L, const juce::Image &image);
// The bitmap at the index; raises the usual type error for another value. The image may be null.
juce::Image *checkBitmap(lua_State *L, int index);
} // namespace qel
