// The shared look-and-feel: its colours, and which typeface a font name gets through it.
#include "qelbase/juce5/FreetypeLookAndFeel.h"
#include "qelbase/juce5/FreetypeTypeface.h"
#include "qelbase/juce5/GUIRuntime.h"
#include "tests/qelbase/juce5/FontFixtures.h"

#include <gtest/gtest.h>

namespace
{
TEST(FreetypeLookAndFeel, ColoursOfTheProduct)
{
    juce::ScopedJuceInitialiser_GUI runtime;
    qel::FreetypeLookAndFeel looks;
    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        {juce::TextButton::buttonColourId, 0xffdcdcdc},
        {juce::TextButton::buttonOnColourId, 0xffbebebe},
        {juce::ComboBox::buttonColourId, 0xff808080},
        {juce::ScrollBar::thumbColourId, 0xdddcdcdc},
        {juce::ScrollBar::backgroundColourId, 0x00000000},
        {juce::Slider::thumbColourId, 0xffffffff},
        {juce::Slider::trackColourId, 0x7f000000},
        {juce::Slider::textBoxOutlineColourId, 0xff808080},
        {juce::ProgressBar::backgroundColourId, 0x99ffffff},
        {juce::ProgressBar::foregroundColourId, 0xb3008000},
        {juce::PopupMenu::backgroundColourId, 0xf8ffffff},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xbfa4c2ce},
        {juce::PopupMenu::highlightedTextColourId, 0xff000000},
        {juce::TextEditor::focusedOutlineColourId, 0xffdcdcdc},
    };
    for (const auto &c : cases)
        EXPECT_EQ(looks.findColour(c.id).getARGB(), c.argb) << std::hex << c.id;
    EXPECT_EQ(looks.findColour(juce::ListBox::outlineColourId),
              looks.findColour(juce::ComboBox::outlineColourId));
}

TEST(FreetypeLookAndFeel, NamesWithABarGoToTheFolderOthersToTheInstalledFonts)
{
    juce::ScopedJuceInitialiser_GUI runtime;
    TempFolder folder;
    fonts::copy(folder, fonts::sans, "DejaVuSans.ttf");
    qel::FreetypeLookAndFeel looks;
    const juce::Font fromFolder("DejaVu Sans|" + folder.path(), 12.0f, juce::Font::plain);
    EXPECT_NE(dynamic_cast<qel::FreetypeTypeface *>(looks.getTypefaceForFont(fromFolder).get()),
              nullptr);
    const juce::Font installed("DejaVu Sans", 12.0f, juce::Font::plain);
    const juce::Typeface::Ptr standard = looks.getTypefaceForFont(installed);
    EXPECT_EQ(dynamic_cast<qel::FreetypeTypeface *>(standard.get()), nullptr);
    EXPECT_EQ(standard->getName(), juce::LookAndFeel_V4().getTypefaceForFont(installed)->getName());
}

// Through JUCE's own font lookup, as every text operation of the GUI finds its typeface.
TEST(FreetypeLookAndFeel, SharedLookAndFeelDrawsFolderFonts)
{
    juce::ScopedJuceInitialiser_GUI runtime;
    TempFolder folder;
    fonts::copy(folder, fonts::sans, "DejaVuSans.ttf");
    qel::acquireGUIRuntime();
    EXPECT_NE(dynamic_cast<qel::FreetypeLookAndFeel *>(qel::sharedLookAndFeel()), nullptr);
    const juce::Font font("DejaVu Sans|" + folder.path(), 30.0f, juce::Font::plain);
    EXPECT_NE(dynamic_cast<qel::FreetypeTypeface *>(font.getTypefacePtr().get()), nullptr);
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.setFont(font);
        g.drawSingleLineText("A", 2, 30);
    }
    EXPECT_GT(fonts::paintedPixels(image), 50);
    qel::releaseGUIRuntime();
}
} // namespace
