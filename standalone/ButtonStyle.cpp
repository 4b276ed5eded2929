/*
 * Paints a button as a flat rectangle with its caption centred on top. JUCE calls the background
 * and text overrides in turn while painting, and the text override takes its font from
 * getTextButtonFont, so a font change belongs there. Both halves drop to half opacity when the
 * button is disabled.
 */
#include "standalone/ButtonStyle.h"

void ButtonStyle::drawButtonBackground(juce::Graphics &g, juce::Button &button,
                                       const juce::Colour &backgroundColour, bool mouseOver,
                                       bool buttonDown)
{
    // Focus shows through saturation alone, so a pure grey background looks the same with or
    // without it.
    juce::Colour base =
        backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (buttonDown)
        base = base.contrasting(0.2f);
    else if (mouseOver)
        base = base.contrasting(0.05f);
    g.setColour(base);
    // The max keeps a zero-sized button from giving a negative extent.
    g.fillRect(juce::Rectangle<float>(0.5f, 0.5f, (float)juce::jmax(0, button.getWidth() - 1),
                                      (float)juce::jmax(0, button.getHeight() - 1)));
}

juce::Font ButtonStyle::getTextButtonFont(juce::TextButton &, int)
{
    return juce::Font("Helvetica", 12.0f, juce::Font::plain);
}

void ButtonStyle::drawButtonText(juce::Graphics &g, juce::TextButton &button, bool, bool)
{
    const juce::Font font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);
    g.setColour(button
                    .findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                        : juce::TextButton::textColourOffId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    const int width = button.getWidth();
    const int height = button.getHeight();
    const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    // For a 60 by 17 button with no connected edges: yIndent 4, cornerSize 8, fontHeight 7, both
    // indents 6, so the text box is 48 by 11.
    const int cornerSize = juce::jmin(height, width) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    const int leftIndent =
        juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent =
        juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = width - leftIndent - rightIndent;
    if (textWidth > 0)
        g.drawFittedText(button.getButtonText(), leftIndent, yIndent, textWidth,
                         height - yIndent * 2 + 2, juce::Justification::centred, 2);
}
