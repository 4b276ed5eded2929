// The standalone application's looks, rendered into images.
#include "standalone/ButtonStyle.h"
#include "standalone/MultiSelectionList.h"
#include "standalone/SetupMenuStyle.h"
#include "tests/standalone/JuceTestLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The ground is opaque white, so whatever the code under test blends over it shows up as a lower
// red value, and 255 means untouched.
juce::Image blankImage(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics(image).fillAll(juce::Colours::white);
    return image;
}

// Every pixel must match exactly, with no tolerance for anti-aliasing. The loops run over the size
// of a, so both images have to be made the same size.
bool sameImage(const juce::Image &a, const juce::Image &b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// The first and last rows in which some pixel of the columns given is darker than the limit.
std::pair<int, int> darkRows(const juce::Image &image, int left, int right, int limit)
{
    // Both stay -1 when no pixel is dark enough. Otherwise first is set once and last moves down
    // with each further hit. The column right itself is not looked at, and reading red alone is
    // enough because the colours tested are greys.
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = left; x < right; ++x)
            if (image.getPixelAt(x, y).getRed() < limit)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
    return {first, last};
}

// A fatal failure in SetUp keeps the test body from running, so no component is made when JUCE did
// not start.
class SetupLooks : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(startJuceOnThisThread()); }
};
} // namespace

// Paints a real button through the style and compares it with the same background and text drawn
// by hand, so a change to any indent of the text box shows as a differing pixel.
TEST_F(SetupLooks, ASeventeenPixelButtonDrawsItsTextInABoxFromFourElevenHigh)
{
    ButtonStyle style;
    juce::TextButton button("Setup");
    button.setLookAndFeel(&style);
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(50, 50, 50));
    button.setColour(juce::TextButton::textColourOffId, juce::Colour(200, 200, 200));
    button.setSize(60, 17);
    juce::Image drawn = blankImage(60, 17);
    {
        // The inner block ends the Graphics before the image is read.
        juce::Graphics g(drawn);
        button.paintEntireComponent(g, true);
    }
    // The same text fitted by hand: indents min(round(12 * 0.6), 2 + 8 / 2) = 6, yIndent
    // min(4, 30 % of 17) = 4, height 17 - 8 + 2 = 11.
    juce::Image expected = blankImage(60, 17);
    {
        juce::Graphics g(expected);
        style.drawButtonBackground(g, button, juce::Colour(50, 50, 50), false, false);
        g.setFont(juce::Font("Helvetica", 12.0f, juce::Font::plain));
        g.setColour(juce::Colour(200, 200, 200));
        // The width is what the two indents leave, 60 - 2 * 6 = 48.
        g.drawFittedText("Setup", 6, 4, 48, 11, juce::Justification::centred, 2);
    }
    EXPECT_TRUE(sameImage(drawn, expected));
    // The button does not own its style, so it lets go of it while both still exist.
    button.setLookAndFeel(nullptr);
}

// The same expectations hold for a box of 20 and one of 40 pixels, which fails if the arrow is
// scaled or centred by the height.
TEST_F(SetupLooks, AComboBoxDrawsItsArrowBetweenSevenAndThirteenWhateverItsHeight)
{
    qel::SetupMenuStyle style;
    for (int height : {20, 40})
    {
        juce::ComboBox box;
        box.setLookAndFeel(&style);
        box.setColour(juce::ComboBox::backgroundColourId, juce::Colour(245, 245, 245));
        box.setColour(juce::ComboBox::outlineColourId, juce::Colour(189, 189, 189));
        box.setColour(juce::ComboBox::arrowColourId, juce::Colour(97, 97, 97));
        box.setSize(240, height);
        juce::Image image = blankImage(240, height);
        {
            juce::Graphics g(image);
            box.paintEntireComponent(g, true);
        }
        // The limit of 180 lies between the arrow's 97 and the outline's 189, so neither the
        // outline nor the background of 245 counts as dark. The columns 215 to 234 also stop short
        // of the right edge at 239.
        const auto rows = darkRows(image, 215, 235, 180);
        EXPECT_EQ(rows.first, 7) << height;
        // An arrow that ends at y = 13 touches row 12 at the lowest. Rows 10 to 12 are accepted,
        // since its last rows may be too faint to pass the limit.
        EXPECT_LE(rows.second, 12) << height;
        EXPECT_GE(rows.second, 10) << height;
        EXPECT_EQ(image.getPixelAt(225, 8), juce::Colour(97, 97, 97)) << height;
        box.setLookAndFeel(nullptr);
    }
}

// Both items are drawn as highlighted and differ only in the active flag, so each difference
// between the images comes from that flag.
TEST_F(SetupLooks, AHighlightedDisabledMenuItemHasNoHighlightAndHalfItsAlpha)
{
    qel::SetupMenuStyle style;
    const juce::Rectangle<int> area(0, 0, 200, 24);
    juce::Image disabled = blankImage(200, 24), enabled = blankImage(200, 24);
    {
        juce::Graphics g(disabled);
        style.drawPopupMenuItem(g, area, false, false, true, false, false, "Item", "", nullptr,
                                nullptr);
    }
    {
        juce::Graphics g(enabled);
        style.drawPopupMenuItem(g, area, false, true, true, false, false, "Item", "", nullptr,
                                nullptr);
    }
    // Column 150 lies to the right of the short text, so this pixel shows the background alone:
    // still white when disabled, the highlight grey when enabled.
    EXPECT_EQ(disabled.getPixelAt(150, 12), juce::Colours::white);
    EXPECT_EQ(enabled.getPixelAt(150, 12), juce::Colour(224, 224, 224));
    int darkestDisabled = 255, darkestEnabled = 255;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
        {
            darkestDisabled = std::min<int>(darkestDisabled, disabled.getPixelAt(x, y).getRed());
            darkestEnabled = std::min<int>(darkestEnabled, enabled.getPixelAt(x, y).getRed());
        }
    // (33, 33, 33) at half alpha over white is no darker than 144.
    EXPECT_GE(darkestDisabled, 140);
    // The highlight's own 224 is far above 100, so only text at its full colour can meet this.
    EXPECT_LT(darkestEnabled, 100);
}

// The thumb starts at 30 and is 40 long, so it covers rows 30 to 69. Rows 10 and 90 would show a
// track if one were drawn, and column 0 shows that the thumb does not fill the width.
TEST_F(SetupLooks, AListScrollBarShowsItsThumbWithoutATrack)
{
    qel::SetupMenuStyle style;
    juce::ScrollBar bar(true);
    juce::Image image = blankImage(12, 100);
    {
        juce::Graphics g(image);
        style.drawScrollbar(g, bar, 0, 0, 12, 100, true, 30, 40, false, false);
    }
    EXPECT_EQ(image.getPixelAt(6, 10), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(6, 90), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(0, 50), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(6, 50), juce::Colour(117, 117, 117));
}

TEST_F(SetupLooks, ATickedRowDrawsABlackTickAndAnUntickedRowAGreySquare)
{
    qel::MultiSelectionList list;
    // With one item, row 0 is the only valid row and row 1 is the first one beyond the end.
    list.items = {"Keys"};
    const auto paintRow = [&](bool selected)
    {
        juce::Image image = blankImage(240, 22);
        juce::Graphics g(image);
        list.paintListBoxItem(0, g, 240, 22, selected);
        return image;
    };
    // The darkest pixel of the tick box (its lines are anti-aliased, so only a few pixels take
    // the full colour).
    const auto darkest = [](const juce::Image &image)
    {
        // Only the leftmost 22 columns are searched, a square as wide as the row is high, to keep
        // to the tick box.
        int level = 255;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 22; ++x)
                level = std::min<int>(level, image.getPixelAt(x, y).getRed());
        return level;
    };
    const juce::Image ticked = paintRow(true), unticked = paintRow(false);
    EXPECT_EQ(darkest(ticked), 0);
    // The square has to be darker than the row's background of 245 yet clearly lighter than the
    // black tick, hence a range and not one value.
    EXPECT_GE(darkest(unticked), 158);
    EXPECT_LT(darkest(unticked), 200);
    // The tick's corner at (10, s + 1) with s = 22 - 10.
    EXPECT_LT(ticked.getPixelAt(10, 13).getRed(), 160);
    EXPECT_EQ(unticked.getPixelAt(10, 13), juce::Colour(245, 245, 245));
    // A row beyond the items is not drawn.
    juce::Image beyond = blankImage(240, 22);
    {
        juce::Graphics g(beyond);
        list.paintListBoxItem(1, g, 240, 22, true);
    }
    // Even a bare row background would lower this to 245, so 255 shows that nothing was painted in
    // these columns.
    EXPECT_EQ(darkest(beyond), 255);
}
