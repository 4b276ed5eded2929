// The flat look of the host component's "Setup" button: a plain filled rectangle and a
// 12-point text with two extra pixels of text box height.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ButtonStyle : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground(juce::Graphics &g, juce::Button &button,
                              const juce::Colour &backgroundColour, bool mouseOver,
                              bool buttonDown) override;
    juce::Font getTextButtonFont(juce::TextButton &button, int buttonHeight) override;
    void drawButtonText(juce::Graphics &g, juce::TextButton &button, bool mouseOver,
                        bool buttonDown) override;
};
