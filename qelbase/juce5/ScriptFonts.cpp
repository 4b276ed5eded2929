/*
 * Builds the font values that scripts pass around and measures text with them. createFont reads
 * its arguments by position, scales the height to a sample text if one is given, and hands the
 * result to pushFont. measureText takes such a value back through checkFont, lays the text out and
 * returns either the bounds of its outlines or a box rounded to whole lines. Both raise Lua errors
 * for arguments they cannot use.
 */
#include "qelbase/juce5/ScriptFonts.h"

#include "qelbase/juce5/ScriptNumbers.h"
#include "qelbase/juce5/ScriptValues.h"

#include <cmath>

namespace qel
{
namespace
{
// Fonts are measured and drawn top-aligned: left, centred and right.
const juce::Justification justifications[] = {
    juce::Justification::topLeft, juce::Justification::centredTop, juce::Justification::topRight};

constexpr float probeHeight = 15.0f;

juce::String typefaceName(lua_State *L)
{
    // The type is compared directly because lua_isnumber would also accept the string "2", which
    // is a typeface name here.
    if (lua_type(L, 1) == LUA_TNUMBER)
    {
        const lua_Number n = lua_tonumber(L, 1);
        if (n == 1)
            return juce::Font::getDefaultSansSerifFontName();
        if (n == 2)
            return juce::Font::getDefaultSerifFontName();
        if (n == 3)
            return juce::Font::getDefaultMonospacedFontName();
        luaL_argerror(L, 1, "expected integer between 1 and 3, or string");
    }
    return juce::String::fromUTF8(luaL_checkstring(L, 1));
}

int styleFlags(lua_State *L)
{
    // Read as a number: a value far outside the flags' range must not reach an integer first.
    const lua_Number n = luaL_optnumber(L, 2, 0);
    // NaN fails both comparisons and is refused. Fractions are cut toward zero: -0.5 gives 0 and
    // 7.9 gives 7.
    if (!(n > -1 && n < 8))
        luaL_argerror(L, 2, "expected a combination of style flags 0, 1, 2 and 4");
    return (int)n;
}

// The height at which the sample text's outlines are `size` pixels high.
float heightForSample(const juce::String &name, int flags, float size, const juce::String &sample)
{
    const juce::Font probe(name, probeHeight, flags);
    juce::GlyphArrangement glyphs;
    // The huge width keeps the sample from wrapping, which would raise its height.
    glyphs.addJustifiedText(probe, sample, 0, probe.getAscent(), 1000000.0f,
                            juce::Justification::topLeft);
    juce::Path outline;
    glyphs.createPath(outline);
    const float h = outline.getBounds().getHeight();
    // Outlines 10 pixels high at the probe height of 15 and a size of 20 give 20 * 15 / 10 = 30. A
    // sample without outlines, such as a space, uses 7 so that nothing is divided by zero.
    return size * probeHeight / (h != 0 ? h : 7.0f);
}

int pushedInteger(lua_State *L, double d)
{
    lua_pushinteger(L, (lua_Integer)saturatedInt(d));
    return 1;
}
} // namespace

int createFont(lua_State *L)
{
    if (lua_gettop(L) == 0)
    {
        pushFont(L, {juce::Font(), -0.5f});
        return 1;
    }
    const juce::String name = typefaceName(L);
    const int flags = styleFlags(L);
    const lua_Number size = luaL_optnumber(L, 3, probeHeight);
    luaL_argcheck(L, std::isfinite(size), 3, "expected a finite size");
    const char *sample = luaL_optstring(L, 4, nullptr);
    const float offset = (float)luaL_optnumber(L, 5, 0) - 0.5f;
    float height = (float)size;
    if (sample != nullptr)
        height = heightForSample(name, flags, height, juce::String::fromUTF8(sample));
    pushFont(L, {juce::Font(name, height, flags), offset});
    return 1;
}

int measureText(lua_State *L)
{
    const juce::String text = juce::String::fromUTF8(luaL_checkstring(L, 1));
    const float width = (float)luaL_checknumber(L, 2);
    const lua_Number justification = luaL_checknumber(L, 3);
    if (justification != 1 && justification != 2 && justification != 3)
        luaL_argerror(L, 3, "expected justification integer 1, 2 or 3");
    const ScriptFont *scriptFont = checkFont(L, 4);
    if (scriptFont == nullptr)
        luaL_argerror(L, 4, "bad font");
    // Copied because clearing the stack below may leave the userdata open to collection.
    const juce::Font font = scriptFont->font;
    const bool boundsMode = lua_toboolean(L, 5) != 0;
    const lua_Number lineHeight = luaL_optnumber(L, 6, 0);
    lua_settop(L, 0);
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, 0, font.getAscent(), width,
                            justifications[(int)justification - 1]);
    if (boundsMode)
    {
        juce::Path outline;
        glyphs.createPath(outline);
        const juce::Rectangle<float> bounds = outline.getBounds();
        lua_pushnumber(L, bounds.getX());
        lua_pushnumber(L, bounds.getY());
        lua_pushnumber(L, bounds.getWidth());
        lua_pushnumber(L, bounds.getHeight());
        return 4;
    }
    // The -1 takes in all glyphs; whitespace is left out, so trailing spaces add no width.
    const juce::Rectangle<float> box = glyphs.getBoundingBox(0, -1, false);
    // The height is a whole number of lines.
    const double line = lineHeight > 0 ? lineHeight : (double)font.getHeight();
    pushedInteger(L, std::ceil((double)box.getRight()));
    // A line of 14 and a bottom at 30 give floor(30 / 14 + 0.5) = 2 lines, so a height of 28.
    pushedInteger(L, std::ceil(line * std::floor((double)box.getBottom() / line + 0.5)));
    return 2;
}
} // namespace qel
