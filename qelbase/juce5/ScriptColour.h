// Colours that scripts give as numbers holding 0xRRGGBBAA.
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <lua.hpp>

namespace qel
{
// The number at the index, truncated and reduced modulo 2^32, as JUCE's 0xAARRGGBB. False (the
// colour unchanged) for anything but a finite number.
bool scriptColour(lua_State *L, int index, juce::Colour &colour);

// A number of the script as an int, saturated well inside the int range (0 for no number).
int scriptInt(lua_State *L, int index);
} // namespace qel
