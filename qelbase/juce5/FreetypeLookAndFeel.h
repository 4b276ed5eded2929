// The look-and-feel every editor of a process shares: JUCE's V4 look with the product's colours,
// and typeface lookup that sends fonts named "Family|folder" to the font files of that folder.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qel
{
class FreetypeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FreetypeLookAndFeel();
    ~FreetypeLookAndFeel() override = default;

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font &font) override;
};
} // namespace qel
