// Typefaces from the font files of a folder: which file serves which style, glyphs, advances and
// kerning in em units, and folders that hold nothing usable.
#include "qelbase/juce5/FreetypeTypeface.h"
#include "tests/qelbase/juce5/FontFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
qel::FreetypeTypeface *freetype(const juce::Typeface::Ptr &typeface)
{
    return dynamic_cast<qel::FreetypeTypeface *>(typeface.get());
}

juce::Typeface::Ptr typefaceFor(const std::string &name, int style = juce::Font::plain)
{
    return qel::createFreetypeTypeface(juce::Font(name, 12.0f, style));
}

std::string sansIn(const TempFolder &folder, const std::string &relative = "")
{
    return "DejaVu Sans|" + folder.file(relative);
}

// How many pixels a typeface's text paints into a 60 x 40 image.
int paintedPixels(const juce::Typeface::Ptr &typeface, const juce::String &text)
{
    juce::Image image(juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(typeface).withHeight(30.0f));
        g.drawSingleLineText(text, 2, 30);
    }
    return fonts::paintedPixels(image);
}

TEST(FreetypeTypeface, FolderFontPaintsItsGlyphsWithTheFilesMetrics)
{
    TempFolder folder;
    fonts::copy(folder, fonts::sans, "DejaVuSans.ttf");
    const fonts::Metrics file = fonts::metricsOf(fonts::sans, 'A');
    ASSERT_TRUE(file.read);
    const juce::Typeface::Ptr typeface = typefaceFor(sansIn(folder));
    ASSERT_NE(freetype(typeface), nullptr);
    EXPECT_EQ(typeface->getName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(typeface->getAscent(), (float)file.ascent);
    EXPECT_FLOAT_EQ(typeface->getStringWidth("A"), (float)file.advance);
    EXPECT_GT(paintedPixels(typeface, "A"), 50);
    EXPECT_EQ(paintedPixels(typeface, " "), 0);
}

TEST(FreetypeTypeface, EveryStyleDrawsWithTheBoldFileWhenThereIsOne)
{
    const double regular = fonts::metricsOf(fonts::sans, 'm').advance;
    const double bold = fonts::metricsOf(fonts::sansBold, 'm').advance;
    ASSERT_NE(regular, bold);
    const struct
    {
        bool withBoldFile;
        int style;
        double advance;
    } cases[] = {
        {false, juce::Font::bold, regular},
        {false, juce::Font::italic, regular},
        {false, juce::Font::bold | juce::Font::italic, regular},
        {true, juce::Font::plain, bold},
        {true, juce::Font::italic, bold},
    };
    for (const auto &c : cases)
    {
        TempFolder folder;
        fonts::copy(folder, fonts::sans, "DejaVuSans.ttf");
        if (c.withBoldFile)
            fonts::copy(folder, fonts::sansBold, "bold/DejaVuSans-Bold.ttf");
        const juce::Typeface::Ptr typeface = typefaceFor(sansIn(folder), c.style);
        EXPECT_EQ(typeface->getName(), "DejaVu Sans") << c.style;
        EXPECT_FLOAT_EQ(typeface->getStringWidth("m"), (float)c.advance)
            << c.withBoldFile << " " << c.style;
    }
}

TEST(FreetypeTypeface, AFolderIsScannedOncePerSpellingOfItsPath)
{
    TempFolder folder;
    fonts::copy(folder, fonts::sans, "DejaVuSans.ttf");
    const double regular = fonts::metricsOf(fonts::sans, 'm').advance;
    const double bold = fonts::metricsOf(fonts::sansBold, 'm').advance;
    EXPECT_FLOAT_EQ(typefaceFor(sansIn(folder))->getStringWidth("m"), (float)regular);
    fonts::copy(folder, fonts::sansBold, "DejaVuSans-Bold.ttf");
    // The same text finds the collection of the first scan, which has no bold file.
    EXPECT_FLOAT_EQ(typefaceFor(sansIn(folder))->getStringWidth("m"), (float)regular);
    EXPECT_FLOAT_EQ(typefaceFor(sansIn(folder, "."))->getStringWidth("m"), (float)bold);
}

TEST(FreetypeTypeface, KernedPairsTakeTheFacesKerning)
{
    TempFolder folder;
    fonts::copy(folder, fonts::sans, "DejaVuSans.ttf");
    const fonts::Metrics file = fonts::metricsOf(fonts::sans, 'A', 'A', 'V');
    ASSERT_NE(file.kerning, 0.0);
    const juce::Typeface::Ptr typeface = typefaceFor(sansIn(folder));
    const float apart = typeface->getStringWidth("A") + typeface->getStringWidth("V");
    EXPECT_NEAR(typeface->getStringWidth("AV") - apart, file.kerning, 1e-6);
}

TEST(FreetypeTypeface, FoldersWithoutUsableFilesGiveNoGlyphs)
{
    TempFolder folder;
    fonts::copy(folder, fonts::sans, "otf/DejaVuSans.otf");
    folder.write("broken/Truncated.ttf", fonts::bytesOf(fonts::sans).substr(0, 3000));
    folder.write("broken/Notes.ttf", "not a font\n");
    folder.write("broken/Empty.pfb", "");
    for (const std::string &name : {sansIn(folder, "otf"), sansIn(folder, "broken"),
                                    sansIn(folder, "missing"), std::string("DejaVu Sans|")})
    {
        const juce::Typeface::Ptr typeface = typefaceFor(name);
        ASSERT_NE(freetype(typeface), nullptr) << name;
        EXPECT_EQ(typeface->getName(), "") << name;
        EXPECT_FALSE(freetype(typeface)->loadGlyphIfPossible('A')) << name;
    }
}

TEST(FreetypeTypeface, BrokenFilesAndLinksBackIntoTheFolderAreSkipped)
{
    TempFolder folder;
    folder.write("a/Truncated.ttf", fonts::bytesOf(fonts::sansBold).substr(0, 3000));
    folder.write("a/Notes.pcf", "not a font\n");
    fonts::copy(folder, fonts::sans, "b/DejaVuSans.ttf");
    std::filesystem::create_directory_symlink(folder.path(), folder.file("b/loop"));
    const juce::Typeface::Ptr typeface = typefaceFor(sansIn(folder));
    EXPECT_EQ(typeface->getName(), "DejaVu Sans");
    EXPECT_TRUE(freetype(typeface)->loadGlyphIfPossible('A'));
}

TEST(FreetypeTypeface, EqualAscenderAndDescenderScaleByUnitsPerEm)
{
    TempFolder folder;
    folder.write("DejaVuSans.ttf", fonts::withFlatMetrics(fonts::bytesOf(fonts::sans), 1024));
    const juce::Typeface::Ptr typeface = typefaceFor(sansIn(folder));
    ASSERT_EQ(typeface->getName(), "DejaVu Sans");
    // DejaVu Sans has 2048 units per em.
    EXPECT_FLOAT_EQ(typeface->getAscent(), 0.5f);
    juce::Path outline;
    ASSERT_TRUE(typeface->getOutlineForGlyph('A', outline));
    const juce::Rectangle<float> bounds = outline.getBounds();
    EXPECT_TRUE(std::isfinite(bounds.getHeight()));
    EXPECT_GT(bounds.getHeight(), 0.5f);
    EXPECT_LT(bounds.getHeight(), 1.0f);
}
} // namespace
