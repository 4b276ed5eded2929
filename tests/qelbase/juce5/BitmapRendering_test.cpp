// Drawing lists rendered into bitmaps through the script's calls, at each scale, and the
// resampling step between linear values and bytes.
#include "qelbase/juce5/Bitmaps.h"
#include "tests/qelbase/juce5/ScriptHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using script_harness::bytesAt;
using script_harness::Editor;
using script_harness::pngOf;

int alphaAt(const juce::Image &image, int x, int y)
{
    // JUCE hands back a straight colour here, but alpha is the same number in straight and
    // premultiplied form, so the thresholds below can be read as plain bytes from 0 to 255.
    return image.getPixelAt(x, y).getAlpha();
}

TEST(BitmapRendering, OnlyEditableBitmapsAreDrawnInto)
{
    Editor e;
    e.setString("png", pngOf(juce::Image(juce::Image::ARGB, 4, 4, true)));
    ASSERT_EQ(e.run("loaded = platformGUI.loadPNGString(png)"), "");
    // The bitmap is the second argument of both calls, so one search text serves for both. The
    // search stops at the quote before the function name because that name differs.
    const char *const calls[] = {"platformGUI.renderGCOnBitmap({n = 0}, loaded)",
                                 "platformGUI.renderGCOnBluredBitmap({n = 0}, loaded, 2)"};
    for (const char *call : calls)
    {
        // The harness returns the error text of the chunk, or an empty string when it ran through.
        const std::string error = e.run(call);
        EXPECT_NE(error.find("bad argument #2 to '"), std::string::npos) << error;
        EXPECT_NE(error.find("(Expected editable bitmap object created with createBitmap.)"),
                  std::string::npos)
            << error;
    }
    // An empty table is no bitmap at all, so the type check answers before editability is looked
    // at, and the text differs from the one above.
    EXPECT_NE(e.run("platformGUI.renderGCOnBitmap({n = 0}, {})")
                  .find("bad argument #2 to 'renderGCOnBitmap' (LuaComponent.bitmap expected"),
              std::string::npos);
    // A bitmap from the cache counts as editable only when it was editable when cached.
    ASSERT_EQ(e.run("platformGUI.addCachedBitmap('rendering loaded', loaded) "
                    "again = platformGUI.getCachedBitmap('rendering loaded')"),
              "");
    EXPECT_NE(e.run("platformGUI.renderGCOnBitmap({n = 0}, again)").find("bad argument #2"),
              std::string::npos);
}

TEST(BitmapRendering, ScalesOtherThanPositiveNumbersAreArgumentErrors)
{
    Editor e;
    ASSERT_EQ(e.run("b = platformGUI.createBitmap(8, 8, 'rgba')"), "");
    // 0/0 is NaN and math.huge is infinite. 1e-30 is positive, but 8 / 1e-30 would make the
    // intermediate image 8e30 pixels wide, far beyond an int.
    for (const char *scale : {"0", "-1", "0/0", "math.huge", "1e-30"})
    {
        // The scale is pasted in as Lua source, so the script itself works out 0/0 and math.huge.
        const std::string error =
            e.run(std::string("platformGUI.renderGCOnBitmap({n = 0}, b, ") + scale + ")");
        EXPECT_NE(error.find("bad argument #3 to 'renderGCOnBitmap'"), std::string::npos)
            << scale << ": " << error;
    }
}

// An 8 x 8 bitmap and a square list drawn in pixels of the intermediate image, which is 8 / s
// wide: the square covers (2, 2) to (6, 6) of the bitmap at every scale.
TEST(BitmapRendering, ListsAreDrawnWhereTheyShouldBeAtEveryScale)
{
    // The numbers follow from start * scale = 2 and size * scale = 4. At 0.25 the intermediate is
    // 32 wide, and a square from 8 to 24 lands on 2 to 6; at 2 it is 4 wide, and 1 to 3 lands on
    // the same place.
    const struct
    {
        const char *scale;
        int squareStart, squareSize;
    } cases[] = {{"1", 2, 4}, {"0.5", 4, 8}, {"0.25", 8, 16}, {"2", 1, 2}};
    Editor e;
    for (const auto &c : cases)
    {
        // n counts the values of the list: 250, then x, y, width and height, then four colour
        // bytes, nine in all. It has to be changed along with the list.
        ASSERT_EQ(e.run("b = platformGUI.createBitmap(8, 8, 'rgba') "
                        "platformGUI.renderGCOnBitmap({n = 9, 250, " +
                        std::to_string(c.squareStart) + ", " + std::to_string(c.squareStart) +
                        ", " + std::to_string(c.squareSize) + ", " + std::to_string(c.squareSize) +
                        ", 255, 0, 0, 255}, b, " + c.scale + ")"),
                  "")
            << c.scale;
        const juce::Image b = e.image("b");
        // Enlarging blends the pixels along the square's edges, so this case has only loose
        // bounds, well inside the square and at two far corners, and skips the exact comparison.
        if (std::string(c.scale) == "2")
        {
            // Resampled up from 4 x 4 with "lanczos4": the middle is red, the corners clear.
            EXPECT_GT(alphaAt(b, 3, 3), 200);
            EXPECT_GT(b.getPixelAt(4, 4).getRed(), 200);
            EXPECT_LT(alphaAt(b, 0, 0), 40);
            EXPECT_LT(alphaAt(b, 7, 7), 40);
            continue;
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // At the other scales the square's edges fall on whole bitmap pixels, so each
                // pixel is either opaque red or fully clear. A square shifted by one intermediate
                // pixel, or colour bleeding over an edge, would fail here.
                const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
                EXPECT_EQ(b.getPixelAt(x, y).getARGB(), inside ? 0xffff0000u : 0u)
                    << c.scale << " at " << x << ", " << y;
            }
    }
}

TEST(BitmapRendering, HalfScaleLineAcrossTheIntermediateReachesTheFarCorner)
{
    Editor e;
    // The intermediate is 10 / 0.5 = 20 by 6 / 0.5 = 12, so a line to (20, 12) ends at its far
    // corner. If the list were drawn at the bitmap's own size instead, the line would be cut off
    // or land elsewhere.
    ASSERT_EQ(e.run("b = platformGUI.createBitmap(10, 6, 'rgba') "
                    "platformGUI.renderGCOnBitmap({n = 10, 100, 0, 0, 20, 12, 255, 255, 255, 255, "
                    "2}, b, 0.5)"),
              "");
    const juce::Image b = e.image("b");
    EXPECT_GT(alphaAt(b, 0, 0), 0);
    // Halfway along, (10, 6) of the intermediate falls on (5, 3) of the bitmap. The two corners
    // off the diagonal must stay clear.
    EXPECT_GT(alphaAt(b, 5, 3), 0);
    EXPECT_GT(alphaAt(b, 9, 5), 0);
    EXPECT_EQ(alphaAt(b, 9, 0), 0);
    EXPECT_EQ(alphaAt(b, 0, 5), 0);
}

TEST(BitmapRendering, UnresamplableFilterLeavesThePixelsAsTheyWere)
{
    Editor e;
    // The blue fill is there to be recognised afterwards. At scale 3 the red list goes into a 2 x
    // 2 intermediate that must be resampled to reach the bitmap. The chunk still returns no error,
    // so the failure is silent and shows only in the blue that remains.
    ASSERT_EQ(e.run("b = platformGUI.createBitmap(6, 6, 'rgba') "
                    "platformGUI.renderGCOnBitmap({n = 9, 250, 0, 0, 6, 6, 0, 0, 255, 255}, b) "
                    "platformGUI.renderGCOnBitmap({n = 9, 250, 0, 0, 6, 6, 255, 0, 0, 255}, b, 3, "
                    "'sinc')"),
              "");
    const juce::Image b = e.image("b");
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(b.getPixelAt(x, y).getARGB(), 0xff0000ffu);
}

TEST(BitmapRendering, BlurReplacesThePixelsWithTheBlurredList)
{
    Editor e;
    // The green fill shows the difference between replacing and drawing over: an empty list,
    // blurred, must leave nothing of it. Without a third argument the call uses its default blur.
    ASSERT_EQ(e.run("b = platformGUI.createBitmap(9, 9, 'rgba') "
                    "platformGUI.renderGCOnBitmap({n = 9, 250, 0, 0, 9, 9, 0, 255, 0, 255}, b) "
                    "platformGUI.renderGCOnBluredBitmap({n = 0}, b)"),
              "");
    const juce::Image cleared = e.image("b");
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(cleared.getPixelAt(x, y).getARGB(), 0u) << x << ", " << y;
    // The bitmap is clear by now, so whatever shows up after this call comes from the one dot at
    // (4, 4).
    ASSERT_EQ(
        e.run("platformGUI.renderGCOnBluredBitmap({n = 7, 150, 4, 4, 255, 255, 255, 255}, b)"), "");
    // One white pixel spreads over its neighbours and loses most of its own weight.
    const juce::Image dot = e.image("b");
    EXPECT_LT(alphaAt(dot, 4, 4), 128);
    // A side neighbour and a diagonal one are both checked, so the blur has to spread across as
    // well as down.
    EXPECT_GT(alphaAt(dot, 3, 4), 0);
    EXPECT_GT(alphaAt(dot, 5, 5), 0);
}

// Gamma 1 makes the two tables inverse maps: resampling 1:1 with "box" gives every byte back,
// in each format.
TEST(BitmapRendering, GammaOneGivesEveryByteBack)
{
    for (const juce::Image::PixelFormat format :
         {juce::Image::RGB, juce::Image::SingleChannel, juce::Image::ARGB})
    {
        // The width of 256 gives one column for each byte value.
        juce::Image source(format, 256, 2, true);
        {
            // The inner scope ends the write access before the image is read by the resampler.
            const juce::Image::BitmapData pixels(source, juce::Image::BitmapData::writeOnly);
            for (int x = 0; x < 256; ++x)
                for (int i = 0; i < pixels.pixelStride; ++i)
                {
                    // Opaque pixels, whose colour bytes are not premultiplied.
                    const bool alpha = format == juce::Image::ARGB && i == 3;
                    // The offset of 85 makes the channels differ in each column, so swapped
                    // channels would be noticed. The cast wraps: x = 200 in the second byte gives
                    // 285, stored as 29. Each colour byte therefore takes all 256 values along the
                    // row.
                    pixels.getPixelPointer(x, 0)[i] = (juce::uint8)(alpha ? 255 : (x + 85 * i));
                    // The second row runs alpha through all 256 values. Its colour stays zero,
                    // which is valid premultiplied data at any alpha.
                    pixels.getPixelPointer(x, 1)[i] = (juce::uint8)(alpha ? x : 0);
                }
        }
        const juce::Image out = qel::resampleBitmap(source, 256, 2, "box", 1.0f);
        ASSERT_EQ(out.getFormat(), format);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(bytesAt(out, x, y), bytesAt(source, x, y)) << format << ' ' << x;
    }
}

TEST(BitmapRendering, ResampledSourceTooLargeGivesATransparentImage)
{
    // The source is a single pixel high, so its width alone makes it too large. The red fill tells
    // a refusal from a success, since a resampled result would be red.
    juce::Image wide(juce::Image::ARGB, 16385, 1, true);
    wide.clear(wide.getBounds(), juce::Colours::red);
    const juce::Image out = qel::resampleBitmap(wide, 3, 2, "box", 1.0f);
    ASSERT_EQ(out.getWidth(), 3);
    ASSERT_EQ(out.getHeight(), 2);
    EXPECT_EQ(out.getPixelAt(1, 1).getARGB(), 0u);
    // Even the blank result has the size asked for and the format of the source.
    EXPECT_EQ(qel::resampleBitmap(wide, 3, 2, "box", 1.0f).getFormat(), juce::Image::ARGB);
}

// Half-transparent colour goes through straight values and comes back premultiplied.
TEST(BitmapRendering, ResamplingKeepsTranslucentColour)
{
    juce::Image source(juce::Image::ARGB, 6, 6, true);
    source.clear(source.getBounds(), juce::Colour(0x80ff0000));
    // The source is one even colour, so whatever weights the filter uses, the result should be
    // that colour again. Going from 6 x 6 to 4 x 5 makes the resampler work by a different ratio
    // on each axis.
    const juce::Image out = qel::resampleBitmap(source, 4, 5, "lanczos4", 2.2f);
    // getPixelAt gives a straight colour and getPixelARGB multiplies alpha back in, so both sides
    // of the comparison are premultiplied.
    const juce::PixelARGB given = source.getPixelAt(0, 0).getPixelARGB();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const juce::PixelARGB p = out.getPixelAt(x, y).getPixelARGB();
            EXPECT_EQ(p.getAlpha(), 128);
            // One step of tolerance covers rounding on the way through linear values and back.
            // Alpha gets none.
            EXPECT_NEAR(p.getRed(), given.getRed(), 1) << x << ", " << y;
            EXPECT_EQ(p.getGreen() + p.getBlue(), 0);
        }
}
} // namespace
