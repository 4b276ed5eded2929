// platformGUI.createFont and measureText on a real Lua state, with the shared look-and-feel
// serving a folder of DejaVu fonts.
#include "qelbase/juce5/DrawingList.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/ScriptValues.h"
#include "tests/qelbase/juce5/FontFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs short Lua chunks against the font functions and compares their results, either as text or
// as the font object behind a script value. The fixture adds `platformGUI` and the script value
// types to the state that its base sets up. `run` turns results and errors alike into one string,
// and `fontOf` builds on it to reach the C++ font. The last test goes further and paints a drawing
// list into an image.
class ScriptFonts : public fonts::ScriptState
{
protected:
    void SetUp() override
    {
        // The base goes first, because the registrations below need its state.
        ScriptState::SetUp();
        qel::registerPlatformGUI(L);
        qel::registerScriptValueTypes(L);
    }

    // The chunk's results separated by blanks, or "error: <message>".
    std::string run(const std::string &chunk)
    {
        const int top = lua_gettop(L);
        // A chunk that does not compile is not called. Either failure leaves its message on top of
        // the stack, so one branch serves both.
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        {
            const std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, top);
            return message;
        }
        std::string results;
        for (int i = top + 1; i <= lua_gettop(L); ++i)
        {
            // Lua's own `tostring` is used because `lua_tostring` gives a null pointer for nil,
            // booleans and tables. Each pass pops what it pushed, so the loop's upper bound stays
            // put.
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            results += (results.empty() ? "" : " ") + std::string(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return results;
    }
    const qel::ScriptFont *fontOf(const std::string &call)
    {
        // The global `made` keeps the font from being collected once it is popped. The returned
        // pointer is therefore good only until the next call assigns `made` again.
        EXPECT_EQ(run("made = " + call), "");
        lua_getglobal(L, "made");
        const qel::ScriptFont *font = qel::checkFont(L, -1);
        lua_pop(L, 1);
        return font;
    }
};

TEST_F(ScriptFonts, CreateFontDefaults)
{
    // Without a size, the sans-serif face gets 14 and the other two 15. The fifth argument shifts
    // the text on top of a fixed -0.5, so 2 gives 1.5. Style 7 is 1 + 2 + 4: bold, italic and
    // underlined.
    const struct
    {
        const char *call;
        juce::String typeface;
        float height;
        int style;
        float offset;
    } cases[] = {
        {"platformGUI.createFont()", "<Sans-Serif>", 14, juce::Font::plain, -0.5f},
        {"platformGUI.createFont(2)", "<Serif>", 15, juce::Font::plain, -0.5f},
        {"platformGUI.createFont(3, 1)", "<Monospaced>", 15, juce::Font::bold, -0.5f},
        {"platformGUI.createFont(1, 0, 12, nil, 2)", "<Sans-Serif>", 12, juce::Font::plain, 1.5f},
        {"platformGUI.createFont('Some Face', 7, 9)", "Some Face", 9,
         juce::Font::bold | juce::Font::italic | juce::Font::underlined, -0.5f},
    };
    for (const auto &c : cases)
    {
        const qel::ScriptFont *font = fontOf(c.call);
        ASSERT_NE(font, nullptr) << c.call;
        EXPECT_EQ(font->font.getTypefaceName(), c.typeface) << c.call;
        EXPECT_FLOAT_EQ(font->font.getHeight(), c.height) << c.call;
        EXPECT_EQ(font->font.getStyleFlags(), c.style) << c.call;
        EXPECT_FLOAT_EQ(font->verticalOffset, c.offset) << c.call;
    }
}

TEST_F(ScriptFonts, BadArgumentsRaiseTheirErrors)
{
    // Each `error` is a fragment looked for in the message. 0/0 is not a number and 1/0 is
    // infinite, so both must be refused as a size. The last case calls the font's `__gc` by hand:
    // the script still holds the value, but the font behind it is gone and must be reported as
    // bad.
    const struct
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"platformGUI.createFont(4)",
         "#1 to 'createFont' (expected integer between 1 and 3, or string)"},
        {"platformGUI.createFont(1.5)", "expected integer between 1 and 3, or string"},
        {"platformGUI.createFont({})", "string expected, got table"},
        {"platformGUI.createFont(1, 8)",
         "#2 to 'createFont' (expected a combination of style flags 0, 1, 2 and 4)"},
        {"platformGUI.createFont(1, -1)", "expected a combination of style flags 0, 1, 2 and 4"},
        {"platformGUI.createFont(1, 0/0)", "expected a combination of style flags 0, 1, 2 and 4"},
        {"platformGUI.createFont(1, 0, 0/0)", "#3 to 'createFont' (expected a finite size)"},
        {"platformGUI.createFont(1, 0, 1/0)", "expected a finite size"},
        {"platformGUI.measureText('a', 10, 0, platformGUI.createFont())",
         "#3 to 'measureText' (expected justification integer 1, 2 or 3)"},
        {"platformGUI.measureText('a', 10, 4, platformGUI.createFont())",
         "expected justification integer 1, 2 or 3"},
        {"local f = platformGUI.createFont() getmetatable(f).__gc(f)"
         " return platformGUI.measureText('a', 10, 1, f)",
         "#4 to 'measureText' (bad font)"},
    };
    for (const auto &c : cases)
    {
        const std::string result = run(c.call);
        // Looks for the prefix at position 0 only, so a chunk that succeeds cannot pass by
        // returning similar words.
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << c.call << ": " << result;
        EXPECT_NE(result.find(c.error), std::string::npos) << c.call << ": " << result;
    }
}

TEST_F(ScriptFonts, SampleTextSetsTheHeightOfItsOutlines)
{
    // With a sample text, size 10 is the height of that text's outline and not of the line, so
    // measuring the same 'X' gives 10 back. Rounding to thousandths absorbs float error: 9.9996
    // becomes 10.
    EXPECT_EQ(run("local f = platformGUI.createFont(folderFont, 0, 10, 'X')"
                  " local x, y, w, h = platformGUI.measureText('X', 1000, 1, f, true)"
                  " return math.floor(h * 1000 + 0.5) / 1000"),
              "10");
}

TEST_F(ScriptFonts, MeasuredHeightsAreWholeLines)
{
    // At size 12 the text breaks into two lines within a width of 40, so its height is 2 x 12 =
    // 24; a line height of 10 makes that 20. At width 1000 it fits on one line, 12 high. Empty
    // text measures 0 by 0, and a true fifth argument asks for four results instead of two.
    const struct
    {
        const char *call;
        const char *result;
    } cases[] = {
        {"platformGUI.measureText('', 100, 1, f)", "0 0"},
        {"select(2, platformGUI.measureText('Hello world', 40, 1, f))", "24"},
        {"select(2, platformGUI.measureText('Hello world', 40, 1, f, false, 12))", "24"},
        {"select(2, platformGUI.measureText('Hello world', 40, 1, f, false, 10))", "20"},
        {"select(2, platformGUI.measureText('Hello world', 1000, 1, f))", "12"},
        {"select('#', platformGUI.measureText('Hi', 100, 1, f, true))", "4"},
    };
    ASSERT_EQ(run("f = platformGUI.createFont(folderFont, 0, 12)"), "");
    for (const auto &c : cases)
        EXPECT_EQ(run(std::string("return ") + c.call), c.result) << c.call;
    // Right-justified text ends with the line, left and centred text before it.
    EXPECT_NEAR(std::stoi(run("return (platformGUI.measureText('Hi', 100, 3, f))")), 100, 1);
    // The inner parentheses keep only the first result, the text's right edge. For centred text of
    // width w that is (100 + w) / 2, which stays below 100 as long as the text is narrower than
    // the line.
    EXPECT_LT(std::stoi(run("return (platformGUI.measureText('Hi', 100, 2, f))")), 100);
    EXPECT_LT(std::stoi(run("return (platformGUI.measureText('Hi', 100, 1, f))")), 50);
}

TEST_F(ScriptFonts, DrawingListDrawsWithFolderFonts)
{
    // `n` states the length outright: the list ends in nils, and Lua's `#` is not reliable on a
    // table with those.
    ASSERT_EQ(run("list = {n = 18, 410, 0, 0, 40, 255, 255, 255, 255, 'A', 1,"
                  " platformGUI.createFont(folderFont, 0, 30)}"),
              "");
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    {
        // The image starts out clear and the graphics context ends with this block, so drawing is
        // complete before the pixels are counted.
        juce::Graphics g(image);
        lua_getglobal(L, "list");
        qel::paintDrawingList(L, g, true);
    }
    // A loose bound that tells a drawn glyph from an empty image without depending on its exact
    // shape.
    EXPECT_GT(fonts::paintedPixels(image), 50);
}
} // namespace
