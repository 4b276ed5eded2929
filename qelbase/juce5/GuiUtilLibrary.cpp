#include "qelbase/juce5/GuiUtilLibrary.h"

#include "qelbase/juce5/ScriptFonts.h"
#include "qelbase/juce5/ScriptValues.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace qel
{
const char *const customTypefaceTypeName = "LuaComponent.customTypeface";

namespace
{
// Characters beyond Unicode's last code point have no glyphs to copy.
constexpr double characterLimit = 0x110000;
constexpr int saveBufferBytes = 16384;

juce::CustomTypeface **customTypefaceSlot(lua_State *L, int index)
{
    return static_cast<juce::CustomTypeface **>(luaL_checkudata(L, index, customTypefaceTypeName));
}

const ScriptFont &checkLiveFont(lua_State *L, int index)
{
    const ScriptFont *font = checkFont(L, index);
    if (font == nullptr)
        luaL_argerror(L, index, "bad font");
    return *font;
}

int collectCustomTypeface(lua_State *L)
{
    juce::CustomTypeface **slot = customTypefaceSlot(L, 1);
    if (*slot != nullptr)
        (*slot)->decReferenceCount();
    *slot = nullptr;
    return 0;
}

int createCustomTypeface(lua_State *L)
{
    const juce::String name = juce::String::fromUTF8(luaL_checkstring(L, 1));
    const float ascent = checkLiveFont(L, 2).font.getAscent();
    auto **slot =
        static_cast<juce::CustomTypeface **>(lua_newuserdata(L, sizeof(juce::CustomTypeface *)));
    *slot = nullptr;
    luaL_getmetatable(L, customTypefaceTypeName);
    lua_setmetatable(L, -2);
    auto *typeface = new juce::CustomTypeface;
    typeface->incReferenceCount();
    typeface->setCharacteristics(name, ascent, false, false, ' ');
    *slot = typeface;
    return 1;
}

// addGlyphs (typeface, font, count) copies the characters 0 to count - 1; addGlyphs (typeface,
// font, first, count) the count characters from first on.
int addGlyphs(lua_State *L)
{
    juce::CustomTypeface *typeface = checkCustomTypeface(L, 1);
    const ScriptFont *font = checkFont(L, 2);
    const lua_Number a = luaL_checknumber(L, 3);
    const lua_Number b = luaL_optnumber(L, 4, -1);
    if (typeface == nullptr || font == nullptr)
        return 0;
    const double first = b == -1 ? 0.0 : a;
    const double count = b == -1 ? a : b;
    // Held inside Unicode, so no character wraps round and no count outruns the code points.
    const double start = std::max(0.0, std::trunc(first));
    const double end = std::min(characterLimit, std::trunc(first) + std::trunc(count));
    if (!(end > start))
        return 0;
    juce::Typeface::Ptr source = font->font.getTypefacePtr();
    if (source != nullptr)
        typeface->addGlyphsFromOtherTypeface(*source, (juce::juce_wchar)start, (int)(end - start));
    return 0;
}

// Replaces the file: a file stream writes from the end of an existing file, which would leave
// the old bytes in front of the typeface.
int save(lua_State *L)
{
    juce::CustomTypeface *typeface = checkCustomTypeface(L, 1);
    const juce::String path = juce::String::fromUTF8(luaL_checkstring(L, 2));
    if (typeface == nullptr)
        return 0;
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    juce::FileOutputStream stream(file, saveBufferBytes);
    if (!stream.openedOk())
        return 0;
    stream.setPosition(0);
    stream.truncate();
    typeface->writeToStream(stream);
    return 0;
}

const luaL_Reg functions[] = {
    {"measureText", measureText},
    {"createFont", createFont},
    {"createCustomTypeface", createCustomTypeface},
    {nullptr, nullptr},
};
} // namespace

juce::CustomTypeface *checkCustomTypeface(lua_State *L, int index)
{
    return *customTypefaceSlot(L, index);
}

int luaopen_guiutil(lua_State *L)
{
    juce::MessageManager::getInstance();
    luaL_register(L, "guiutil", functions);
    registerFontType(L);
    if (luaL_newmetatable(L, customTypefaceTypeName) != 0)
    {
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, collectCustomTypeface);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, addGlyphs);
        lua_setfield(L, -2, "addGlyphs");
        lua_pushcfunction(L, save);
        lua_setfield(L, -2, "save");
    }
    lua_pop(L, 1);
    return 1;
}
} // namespace qel
