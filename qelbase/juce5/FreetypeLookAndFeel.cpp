#include "qelbase/juce5/FreetypeLookAndFeel.h"

#include "qelbase/juce5/FreetypeTypeface.h"

namespace qel
{
FreetypeLookAndFeel::FreetypeLookAndFeel()
{
    const juce::Colour buttonColour(0xffdcdcdc);
    setColour(juce::TextButton::buttonColourId, buttonColour);
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xffbebebe));
    setColour(juce::ComboBox::buttonColourId, juce::Colour(0xff808080));
    // List boxes take the outline combo boxes have at this point, whatever the V4 default is.
    setColour(juce::ListBox::outlineColourId, findColour(juce::ComboBox::outlineColourId));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xdddcdcdc));
    setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0x00000000));
    setColour(juce::Slider::thumbColourId, juce::Colour(0xffffffff));
    setColour(juce::Slider::trackColourId, juce::Colour(0x7f000000));
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0xff808080));
    // White at alpha 0.6 and green at alpha 0.7, the alphas truncated from factor * 255.996:
    // this JUCE rounds factor * 255 instead, which makes 0.7 a 178.
    setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0x99ffffff));
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xb3008000));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xf8ffffff));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xbfa4c2ce));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xff000000));
    setColour(juce::TextEditor::focusedOutlineColourId, buttonColour);
}

juce::Typeface::Ptr FreetypeLookAndFeel::getTypefaceForFont(const juce::Font &font)
{
    if (font.getTypefaceName().containsChar('|'))
        return createFreetypeTypeface(font);
    return juce::LookAndFeel::getTypefaceForFont(font);
}
} // namespace qel
