// The Lua library guiutil: createFont and measureText as in platformGUI, and custom typefaces
// ("LuaComponent.customTypeface") that scripts fill with glyphs copied from a font and save in
// JUCE's typeface stream format.
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <lua.hpp>

namespace qel
{
extern const char *const customTypefaceTypeName;

// Registers the library and the value types it uses; leaves the library table on the stack.
int luaopen_guiutil(lua_State *L);
// The custom typeface at the index; raises the usual type error for another value. Null for a
// collected one.
juce::CustomTypeface *checkCustomTypeface(lua_State *L, int index);
} // namespace qel
