// Drawing lists rendered into a 20 x 20 image, checked by its pixels.
#include "qelbase/juce5/DrawingList.h"
#include "qelbase/juce5/ScriptValues.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using Pixels = std::vector<std::pair<int, int>>;

// Gives each test its own Lua state with three globals that the list texts can name: font, bitmap
// (4 x 4, opaque white) and noImage, a bitmap value holding a null image.
class DrawingList : public testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        // Comes before the first font or bitmap is pushed, since these are the script value types
        // being registered.
        qel::registerScriptValueTypes(L);
        qel::ScriptFont font;
        font.font = juce::Font(12.0f);
        qel::pushFont(L, font);
        lua_setglobal(L, "font");
        juce::Image opaque(juce::Image::ARGB, 4, 4, true);
        opaque.clear(opaque.getBounds(), juce::Colours::white);
        qel::pushBitmap(L, opaque);
        lua_setglobal(L, "bitmap");
        qel::pushBitmap(L, juce::Image());
        lua_setglobal(L, "noImage");
    }
    void TearDown() override { lua_close(L); }

    // Runs "return <list>" into a fresh image; the error message, if any, in `error`.
    juce::Image render(const std::string &list)
    {
        // The image starts fully transparent, so every pixel with some alpha afterwards was
        // painted by the list.
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        juce::Graphics g(image);
        error.clear();
        EXPECT_EQ(luaL_dostring(L, ("return " + list).c_str()), 0) << lua_tostring(L, -1);
        const int top = lua_gettop(L);
        // Reading errors are raised as Lua errors, so the list runs inside a C function under
        // pcall; outside a protected call such an error would end the program.
        lua_pushcfunction(L,
                          [](lua_State *S)
                          {
                              auto *target = static_cast<juce::Graphics *>(lua_touserdata(S, 1));
                              lua_remove(S, 1);
                              qel::runDrawingList(S, *target, true);
                              return 0;
                          });
        // The two inserts turn the stack from list into function, graphics pointer, list. The
        // function then removes the pointer from its own stack, leaving the list on top.
        lua_insert(L, -2);
        lua_pushlightuserdata(L, &g);
        lua_insert(L, -2);
        if (lua_pcall(L, 2, 0, 0) != 0)
            error = lua_tostring(L, -1);
        // Drops the list, or the list and the error message, after the message has been copied
        // into error.
        lua_settop(L, top - 1);
        EXPECT_EQ(lua_gettop(L), 0);
        return image;
    }

    // Goes row by row from the top and left to right within a row. Expected pixels must be written
    // in that order, since the vectors are compared element by element.
    static Pixels painted(const juce::Image &image)
    {
        Pixels pixels;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getAlpha() != 0)
                    pixels.emplace_back(x, y);
        return pixels;
    }

    lua_State *L = nullptr;
    std::string error;
};

TEST_F(DrawingList, FilledRectangleIsOpaqueRedInsideOnly)
{
    // After the opcode 250 come x, y, width and height, then red, green, blue and alpha. The box
    // covers 0 to 9 both ways, so (5, 5) lies inside and (15, 15) outside.
    const juce::Image image = render("{n = 9, 250, 0, 0, 10, 10, 255, 0, 0, 255}");
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0xFFFF0000u);
    EXPECT_EQ(image.getPixelAt(15, 15).getAlpha(), 0);
}

TEST_F(DrawingList, DottedLineSetsExactlyItsDashes)
{
    // Starts at (0, 5) with length 10, dash 2 and gap 3. Dashes begin at x = 0 and x = 5, and the
    // next would begin at 10, where the line ends.
    const juce::Image image = render("{n = 10, 110, 0, 5, 10, 255, 255, 255, 255, 2, 3}");
    EXPECT_EQ(painted(image), (Pixels{{0, 5}, {1, 5}, {5, 5}, {6, 5}}));
}

TEST_F(DrawingList, ListsThatDrawNothing)
{
    // Drawing nothing is no error in these cases: a count too short for the operation, a count of
    // 0, no count at all, a dash of 0 and a length of 0.
    for (const char *list :
         {"{n = 5, 250, 0, 0, 10, 10}", "{n = 0, 250, 0, 0, 10, 10, 255, 0, 0, 255}",
          "{250, 0, 0, 10, 10, 255, 0, 0, 255}",
          "{n = 10, 110, 0, 5, 10, 255, 255, 255, 255, 0, 3}",
          "{n = 10, 120, 5, 0, 0, 255, 255, 255, 255, 2, 3}",
          "{n = 18, 410, 0, 0, 20, 255, 255, 255, 255, '', 1, font}"})
    {
        EXPECT_TRUE(painted(render(list)).empty()) << list;
        EXPECT_EQ(error, "") << list;
    }
}

TEST_F(DrawingList, ShapesByTheirTellingPixels)
{
    // Each list is judged by one pixel. For the colour components, -1 keeps 255 and 256 keeps 0,
    // which gives red. An opacity of 128 on the white bitmap gives 0x7FFFFFFF. The silhouette
    // stretches a 4 x 4 source over 8 x 8, so (7, 7) is still covered.
    const struct
    {
        const char *list;
        std::pair<int, int> pixel;
        juce::uint32 argb;
    } cases[] = {
        // Radius 0: a plain rectangle (260) and a rounded one of corner size 0 (261) both reach
        // the corner; a real radius leaves it.
        {"{n = 9, 260, 0, 0, 20, 20, 0, 0, 255, 255, 0}", {0, 0}, 0xFF0000FFu},
        {"{n = 9, 260, 0, 0, 20, 20, 0, 0, 255, 255, 8}", {0, 0}, 0},
        {"{n = 17, 261, 0, 0, 20, 20, 0, 0, 255, 255, 0, 0, 255, 255, 0}", {0, 0}, 0xFF0000FFu},
        {"{n = 17, 261, 0, 0, 20, 20, 0, 0, 255, 255, 0, 0, 255, 255, 8}", {0, 0}, 0},
        // 30 cuts a hole out of the clip; a later 0 restores the clip from before the 30.
        {"{n = 14, 30, 5, 5, 10, 10, 0, 250, 0, 0, 20, 20, 0, 255, 0, 255}", {10, 10}, 0},
        {"{n = 14, 30, 5, 5, 10, 10, 0, 250, 0, 0, 20, 20, 0, 255, 0, 255}", {2, 2}, 0xFF00FF00u},
        {"{n = 19, 30, 5, 5, 10, 10, 0, 0, 0, 0, 20, 20, 250, 0, 0, 20, 20, 0, 255, 0, 255}",
         {10, 10},
         0xFF00FF00u},
        // Colour components keep their low 8 bits.
        {"{n = 9, 250, 0, 0, 20, 20, -1, 256, 0, 255}", {7, 7}, 0xFFFF0000u},
        {"{n = 7, 150, 3, 4, 255, 255, 0, 255}", {3, 4}, 0xFFFFFF00u},
        // The bitmap at half opacity, and its alpha channel as a silhouette in one colour.
        {"{n = 11, 300, bitmap, 0, 0, 4, 4, 0, 0, 4, 4, 128}", {1, 1}, 0x7FFFFFFFu},
        {"{n = 14, 310, bitmap, 0, 0, 8, 8, 0, 0, 4, 4, 0, 128, 0, 255}", {7, 7}, 0xFF008000u},
        // Numbers beyond any range saturate: the box reaches the image's right edge.
        {"{n = 9, 250, 0, 0, math.huge, 10, 255, 0, 0, 255}", {19, 5}, 0xFFFF0000u},
        {"{n = 14, 0, 0, 0, 1e300, 1e300, 250, 0, 0, 20, 20, 255, 0, 0, 255}",
         {19, 19},
         0xFFFF0000u},
        {"{n = 14, 0, -1e300, 0, 1e300, 20, 250, 0, 0, 20, 20, 255, 0, 0, 255}", {10, 10}, 0},
        {"{n = 9, 250, 0/0, 0, 10, 10, 255, 0, 0, 255}", {0, 0}, 0xFFFF0000u},
    };
    for (const auto &c : cases)
    {
        const juce::Image image = render(c.list);
        // An argument 0 asks for a transparent pixel, which a list that failed early would also
        // leave, so the error is checked first.
        EXPECT_EQ(error, "") << c.list;
        EXPECT_EQ(image.getPixelAt(c.pixel.first, c.pixel.second).getARGB(), c.argb) << c.list;
    }
}

TEST_F(DrawingList, TextDrawsItsGlyphsFromTheTopLeftOfItsBox)
{
    const Pixels pixels =
        painted(render("{n = 18, 410, 3, 2, 16, 255, 255, 255, 255, 'W', 1, font}"));
    // Without any glyph pixels the loop below would check nothing and the test would pass.
    ASSERT_FALSE(pixels.empty()) << "no font was found";
    // The text starts at x = 3 and is 16 high, so a single W has to stay left of 3 + 16 = 19. The
    // vertical range begins one row above the given y of 2.
    for (const auto &pixel : pixels)
    {
        EXPECT_GE(pixel.first, 3);
        EXPECT_LT(pixel.first, 19);
        EXPECT_GE(pixel.second, 1);
        EXPECT_LT(pixel.second, 17);
    }
}

TEST_F(DrawingList, DefaultGradientRunsFromTopToBottomEdge)
{
    // The first colour is red and the second blue, with no direction given, so the default one
    // applies.
    const juce::Image image = render("{n = 16, 251, 0, 0, 20, 20, 255, 0, 0, 255, 0, 0, 255, 255}");
    const juce::Colour top = image.getPixelAt(10, 0), bottom = image.getPixelAt(10, 19);
    // The limits are not 255 and 0 because the outermost rows already lie slightly inside the
    // gradient and carry a little of the other colour.
    EXPECT_GT(top.getRed(), 240);
    EXPECT_LT(top.getBlue(), 15);
    EXPECT_LT(bottom.getRed(), 15);
    EXPECT_GT(bottom.getBlue(), 240);
    // Equal colours at both ends of each row show that the gradient has no horizontal part.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(image.getPixelAt(0, y), image.getPixelAt(19, y)) << y;
}

TEST_F(DrawingList, DottedLinesThatWouldNotEndStop)
{
    // With dash 3 and gap -5 the step is -2, so only the first dash appears. With dash 1 and gap 0
    // the step is 1, which gives a solid line from row 2 to the last row, 19. Starting at -2^30
    // with a step of 2, the visible dashes keep their phase and fall on even columns.
    const struct
    {
        const char *list;
        Pixels pixels;
    } cases[] = {
        // A dash plus gap below 1 does not advance: one dash.
        {"{n = 10, 110, 2, 5, 100, 255, 255, 255, 255, 3, -5}", {{2, 5}, {3, 5}, {4, 5}}},
        {"{n = 10, 120, 5, 2, 100, 255, 255, 255, 255, 1, 0}",
         {{5, 2},
          {5, 3},
          {5, 4},
          {5, 5},
          {5, 6},
          {5, 7},
          {5, 8},
          {5, 9},
          {5, 10},
          {5, 11},
          {5, 12},
          {5, 13},
          {5, 14},
          {5, 15},
          {5, 16},
          {5, 17},
          {5, 18},
          {5, 19}}},
        // An endless length stops at the clip's edge; a start far before it skips to it.
        {"{n = 10, 110, 0, 0, 2^31, 255, 255, 255, 255, 1, 3}",
         {{0, 0}, {4, 0}, {8, 0}, {12, 0}, {16, 0}}},
        {"{n = 10, 110, -2^30, 1, 2^31, 255, 255, 255, 255, 1, 1}",
         {{0, 1}, {2, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}, {12, 1}, {14, 1}, {16, 1}, {18, 1}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(painted(render(c.list)), c.pixels) << c.list;
}

TEST_F(DrawingList, CountFarBeyondTheTableEndsAfterItsEntries)
{
    // The count is 2^40 but the table holds one rectangle. It fills all 20 * 20 = 400 pixels, and
    // reading stops after it instead of running on to the count.
    const juce::Image image = render("{n = 2^40, 250, 0, 0, 20, 20, 255, 0, 0, 255}");
    EXPECT_EQ(painted(image).size(), 400u);
}

TEST_F(DrawingList, ReadingErrorsNameTheOperation)
{
    // The first list fails on a justification of 4. In the second, opcode 300 is the second entry
    // of the table, hence "operation 2". The fifth passes the string 'bitmap' where the bitmap
    // value is needed.
    const struct
    {
        const char *list;
        const char *message;
    } cases[] = {
        {"{n = 18, 410, 0, 0, 20, 255, 255, 255, 255, 'A', 4, font}",
         "expected justification integer 1, 2 or 3"},
        {"{n = 15, 10, 300, noImage, 0, 0, 4, 4, 0, 0, 4, 4, 255}",
         "DrawImage: invalid image provided at operation 2."},
        {"{n = 4, 20, noImage, 0, 0}",
         "ReduceClippingArea: invalid image provided at operation 1."},
        {"{n = 14, 310, noImage, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0, 0, 255}",
         "FillImageAlpha: invalid image provided at operation 1."},
        {"{n = 11, 300, 'bitmap', 0, 0, 4, 4, 0, 0, 4, 4, 255}", "LuaComponent.bitmap expected"},
        {"{n = 18, 410, 0, 0, 20, 255, 255, 255, 255, 'A', 1, font, 'tall'}", "number expected"},
    };
    for (const auto &c : cases)
    {
        render(c.list);
        // Only a part of the message is compared, so text that Lua puts around it does not matter.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.list << ": " << error;
    }
}

TEST_F(DrawingList, UnknownOpcodeReportsAndStopsWithTheStateRestored)
{
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(image);
    // The first operation narrows the clip to 5 x 5, then comes the unknown 999. The two
    // rectangles after it would paint visibly if the list went on.
    ASSERT_EQ(luaL_dostring(L, "return {n = 23, 0, 0, 0, 5, 5, 999, 250, 0, 0, 20, 20, 255, 0, 0, "
                               "255, 250, 0, 0, 20, 20, 255, 0, 0, 255}"),
              0);
    testing::internal::CaptureStderr();
    // Called without pcall: an unknown opcode is reported on stderr and raises no Lua error.
    qel::runDrawingList(L, g, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "UNKNOWN GC OPERATION: 999\n");
    // runDrawingList leaves the list on the stack for its caller.
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(painted(image).empty());
    // The whole image is the clip again, although the list ended while the clip was narrowed.
    EXPECT_EQ(g.getClipBounds(), image.getBounds());
}

TEST_F(DrawingList, PaintedListWithoutCallerPrintsItsErrorAndCarriesOn)
{
    // A value that is no list is ignored silently. In the last case the rectangle fills entries 1
    // to 9, so the failing 300 is entry 10, the number in the message: operations are named by
    // their place in the table. The 400 pixels painted before the error stay.
    const struct
    {
        const char *value;
        const char *printed;
        size_t pixels;
    } cases[] = {
        {"'not a list'", "", 0},
        {"{n = 9, 250, 0, 0, 20, 20, 255, 0, 0, 255}", "", 400},
        {"{n = 20, 250, 0, 0, 20, 20, 255, 0, 0, 255, 300, noImage, 0, 0, 4, 4, 0, 0, 4, 4, 255}",
         "DrawImage: invalid image provided at operation 10.\n", 400},
    };
    for (const auto &c : cases)
    {
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        juce::Graphics g(image);
        lua_pushinteger(L, 7); // what the caller keeps below
        ASSERT_EQ(luaL_dostring(L, (std::string("return ") + c.value).c_str()), 0);
        // These errors go to stdout, unlike the report of an unknown opcode, which goes to stderr.
        testing::internal::CaptureStdout();
        qel::paintDrawingList(L, g, true);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.value;
        // Only the 7 may be left: paintDrawingList takes the list off the stack, whether it was
        // drawn, ignored or failed.
        EXPECT_EQ(lua_gettop(L), 1) << c.value;
        EXPECT_EQ(painted(image).size(), c.pixels) << c.value;
        EXPECT_EQ(g.getClipBounds(), image.getBounds()) << c.value;
        // Removes the 7, so that the next pass again starts from an empty stack.
        lua_settop(L, 0);
    }
}
} // namespace
