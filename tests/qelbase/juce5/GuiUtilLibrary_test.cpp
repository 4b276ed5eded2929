// The guiutil library on a plain Lua state: custom typefaces filled from a folder font, saved
// and read back.
#include "qelbase/juce5/GuiUtilLibrary.h"
#include "tests/qelbase/juce5/FontFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The characters a typeface holds, in the order its stream lists them.
std::vector<int> charactersOf(juce::CustomTypeface &typeface)
{
    juce::MemoryOutputStream bytes;
    typeface.writeToStream(bytes);
    juce::MemoryInputStream compressed(bytes.getData(), bytes.getDataSize(), false);
    juce::GZIPDecompressorInputStream in(compressed);
    in.readString();
    in.readBool();
    in.readBool();
    in.readFloat();
    in.readShort();
    std::vector<int> characters;
    for (int i = in.readInt(); i > 0; --i)
    {
        int c = (juce::uint16)in.readShort();
        if (c >= 0xd800 && c <= 0xdfff) // a surrogate pair
            c = 0x10000 + (((c - 0xd800) << 10) | ((juce::uint16)in.readShort() - 0xdc00));
        characters.push_back(c);
        in.readFloat();
        juce::Path path;
        path.loadPathFromStream(in);
    }
    return characters;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> characters;
    for (int c = first; c <= last; ++c)
        characters.push_back(c);
    return characters;
}

class GuiUtil : public fonts::ScriptState
{
protected:
    void SetUp() override
    {
        ScriptState::SetUp();
        lua_pushcfunction(L, qel::luaopen_guiutil);
        lua_call(L, 0, 0);
    }
    void run(const std::string &chunk)
    {
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
    }
    juce::CustomTypeface *global(const char *name)
    {
        lua_getglobal(L, name);
        juce::CustomTypeface *typeface = qel::checkCustomTypeface(L, -1);
        lua_pop(L, 1);
        return typeface;
    }
};

TEST_F(GuiUtil, AddGlyphsCopiesACountOrARange)
{
    run("font = guiutil.createFont(folderFont, 0, 20)"
        " letters = guiutil.createCustomTypeface('Letters', font) letters:addGlyphs(font, 65, 26)"
        " ascii = guiutil.createCustomTypeface('Ascii', font) ascii:addGlyphs(font, 128)"
        " none = guiutil.createCustomTypeface('None', font) none:addGlyphs(font, -1e12, 5)"
        " last = guiutil.createCustomTypeface('Last', font) last:addGlyphs(font, 0x10FFF0, 1e12)");
    EXPECT_EQ(charactersOf(*global("letters")), range('A', 'Z'));
    EXPECT_EQ(global("letters")->getName(), "Letters");
    // Character 0 is no text to take a glyph from.
    EXPECT_EQ(charactersOf(*global("ascii")), range(1, 127));
    EXPECT_TRUE(charactersOf(*global("none")).empty());
    // Counts end with Unicode's last character.
    EXPECT_EQ(charactersOf(*global("last")), range(0x10FFF0, 0x10FFFF));
}

TEST_F(GuiUtil, CustomTypefaceTakesTheFontsAscentInPixels)
{
    run("font = guiutil.createFont(folderFont, 0, 20) t = guiutil.createCustomTypeface('T', font)");
    const double ascent = fonts::metricsOf(fonts::sans, 'A').ascent;
    EXPECT_NEAR(global("t")->getAscent(), 20 * ascent, 1e-4);
}

TEST_F(GuiUtil, SaveReplacesALargerFileAndReadsBack)
{
    folder.write("typeface.bin", std::string(200000, 'x'));
    lua_pushstring(L, folder.file("typeface.bin").c_str());
    lua_setglobal(L, "path");
    run("font = guiutil.createFont(folderFont, 0, 20)"
        " t = guiutil.createCustomTypeface('Saved', font) t:addGlyphs(font, 48, 10) t:save(path)"
        " t:save(path .. '/cannot/open')");
    juce::FileInputStream in(juce::File(folder.file("typeface.bin")));
    ASSERT_TRUE(in.openedOk());
    juce::MemoryOutputStream expected;
    global("t")->writeToStream(expected);
    EXPECT_EQ(in.getTotalLength(), (juce::int64)expected.getDataSize());
    juce::CustomTypeface readBack(in);
    EXPECT_EQ(readBack.getName(), "Saved");
    EXPECT_EQ(charactersOf(readBack), range('0', '9'));
}

TEST_F(GuiUtil, CollectedValuesAreLeftAlone)
{
    run("font = guiutil.createFont(folderFont) t = guiutil.createCustomTypeface('T', font)"
        " getmetatable(t).__gc(t) t:addGlyphs(font, 65, 1) t:save('unused')"
        " getmetatable(font).__gc(font)");
    EXPECT_EQ(global("t"), nullptr);
    EXPECT_NE(luaL_dostring(L, "guiutil.createCustomTypeface('U', font)"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad font"), std::string::npos);
}
} // namespace
