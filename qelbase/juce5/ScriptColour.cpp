/*
 * Turns script numbers into a JUCE colour or a bounded int without an out-of-range conversion.
 */
#include "qelbase/juce5/ScriptColour.h"

#include <cmath>

namespace qel
{
bool scriptColour(lua_State *L, int index, juce::Colour &colour)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    const double d = lua_tonumber(L, index);
    if (!std::isfinite(d))
        return false;
    double reduced = std::fmod(std::trunc(d), 4294967296.0);
    // fmod keeps the sign, so -1 becomes 4294967295.
    if (reduced < 0)
        reduced += 4294967296.0;
    const auto rgba = (juce::uint32)reduced;
    // Alpha moves from the low byte to the top: 0xFF800040 becomes 0x40FF8000.
    colour = juce::Colour((rgba >> 8) | (rgba << 24));
    return true;
}

int scriptInt(lua_State *L, int index)
{
    const double d = lua_tonumber(L, index);
    return std::isnan(d) ? 0 : (int)juce::jlimit(-1.0e8, 1.0e8, d);
}
} // namespace qel
