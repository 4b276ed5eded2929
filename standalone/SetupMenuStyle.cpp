/*
 * Gives the panel's combo boxes, their popup menus and the scroll bars of its lists a flat, light
 * look. The framework calls these methods whenever it paints or lays out such a control; they keep
 * no state and work from their arguments alone. Combo box colours come from the box itself, while
 * menu and scroll bar colours are fixed here.
 */
#include "standalone/SetupMenuStyle.h"

namespace qel
{
namespace
{
const juce::Colour menuText(33, 33, 33);

juce::Font helvetica12()
{
    return juce::Font("Helvetica", 12.0f, juce::Font::plain);
}
} // namespace

void SetupMenuStyle::drawScrollbar(juce::Graphics &g, juce::ScrollBar &, int x, int y, int width,
                                   int height, bool isScrollbarVertical, int thumbStartPosition,
                                   int thumbSize, bool isMouseOver, bool)
{
    // The thumb is inset by one pixel on each side, and its sizes are held at 0 or more for tiny
    // bars. A vertical bar 8 wide with a thumb 40 long at 20 gets one 6 by 38 starting at 21.
    const juce::Rectangle<int> thumb =
        isScrollbarVertical
            ? juce::Rectangle<int>(x + 1, thumbStartPosition + 1, juce::jmax(0, width - 2),
                                   juce::jmax(0, thumbSize - 2))
            : juce::Rectangle<int>(thumbStartPosition + 1, y + 1, juce::jmax(0, thumbSize - 2),
                                   juce::jmax(0, height - 2));
    const juce::Colour colour(117, 117, 117);
    g.setColour(isMouseOver ? colour.brighter(0.25f) : colour);
    g.fillRoundedRectangle(thumb.toFloat(), 4.0f);
}

void SetupMenuStyle::drawPopupMenuBackground(juce::Graphics &g, int, int)
{
    g.fillAll(juce::Colour(238, 238, 238));
}

void SetupMenuStyle::drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area,
                                       bool isSeparator, bool isActive, bool isHighlighted,
                                       bool isTicked, bool hasSubMenu, const juce::String &text,
                                       const juce::String &shortcutKeyText,
                                       const juce::Drawable *icon, const juce::Colour *textColour)
{
    if (isSeparator)
    {
        juce::Rectangle<int> r = area.reduced(5, 0); // sizes stay at least 0
        // Centres the one-pixel line: in a separator 9 high, 4 rows are cut off and the fifth is
        // filled.
        r.removeFromTop(juce::roundToInt((float)r.getHeight() * 0.5f - 0.5f));
        g.setColour(menuText.withAlpha(0.3f));
        g.fillRect(r.removeFromTop(1));
        return;
    }
    const juce::Colour colour = textColour != nullptr ? *textColour : menuText;
    juce::Rectangle<int> r = area.reduced(1);
    // An inactive item is never highlighted, only drawn at half strength. The colour left set here
    // also paints the tick, the text and the arrow; a highlighted item uses the standard text
    // colour even if it has its own.
    if (isHighlighted && isActive)
    {
        g.setColour(juce::Colour(224, 224, 224));
        g.fillRect(r);
        g.setColour(menuText);
    }
    else
        g.setColour(colour.withMultipliedAlpha(isActive ? 1.0f : 0.5f));
    // The side margin is a twentieth of the width, at most 5: 60 wide gives 3, 100 or more gives
    // 5.
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);

    juce::Font font = helvetica12();
    // Shrinks the font only in low rows: 22 high leaves 20 after the inset and allows about 15.4,
    // so 12 stays; 14 high leaves 12 and allows about 9.2.
    const float maxFontHeight = (float)r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // This column is cut off even without icon or tick, so the texts of all items line up.
    const juce::Rectangle<float> iconArea =
        r.removeFromLeft(juce::roundToInt(maxFontHeight)).toFloat();
    if (icon != nullptr)
        icon->drawWithin(
            g, iconArea,
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
    {
        const juce::Path tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(
                             iconArea.reduced(iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        const float arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        // Taking the arrow's strip from r keeps the text drawn below clear of it.
        const float x = (float)r.removeFromRight((int)arrowHeight).getX();
        const float halfHeight = (float)r.getCentreY();
        juce::Path arrow;
        arrow.startNewSubPath(x, halfHeight - arrowHeight * 0.5f);
        arrow.lineTo(x + arrowHeight * 0.6f, halfHeight);
        arrow.lineTo(x, halfHeight + arrowHeight * 0.5f);
        g.strokePath(arrow, juce::PathStrokeType(2.0f));
    }

    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        juce::Font shortcutFont = font;
        shortcutFont.setHeight(font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void SetupMenuStyle::drawPopupMenuUpDownArrow(juce::Graphics &g, int width, int height,
                                              bool isScrollUpArrow)
{
    const float halfWidth = (float)width * 0.5f;
    const float arrowWidth = (float)height * 0.3f;
    // The base lies at y1 and the tip at y2, so swapping the two factors flips the arrow: for a
    // height of 24, up has its base at 14.4 and its tip at 7.2.
    const float y1 = (float)height * (isScrollUpArrow ? 0.6f : 0.3f);
    const float y2 = (float)height * (isScrollUpArrow ? 0.3f : 0.6f);
    juce::Path arrow;
    arrow.addTriangle(halfWidth - arrowWidth, y1, halfWidth + arrowWidth, y1, halfWidth, y2);
    g.setColour(juce::Colour(97, 97, 97).withAlpha(0.5f));
    g.fillPath(arrow);
}

void SetupMenuStyle::drawComboBox(juce::Graphics &g, int width, int height, bool, int, int, int,
                                  int, juce::ComboBox &box)
{
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float)width, (float)height, 2.0f);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // The half-pixel offset centres the one-pixel outline on whole pixels, keeping it sharp and
    // inside the box.
    g.drawRoundedRectangle(0.5f, 0.5f, (float)juce::jmax(0, width - 1),
                           (float)juce::jmax(0, height - 1), 2.0f, 1.0f);
    const float w = (float)box.getWidth();
    juce::Path arrow;
    // Fixed to the right edge and to a box 20 high: 240 wide puts it from 220 to 230, between 7
    // and 13 down.
    arrow.addTriangle(w - 20.0f, 7.0f, w - 10.0f, 7.0f, w - 15.0f, 13.0f);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrow);
}

juce::Font SetupMenuStyle::getComboBoxFont(juce::ComboBox &)
{
    return helvetica12();
}

juce::Label *SetupMenuStyle::createComboBoxTextBox(juce::ComboBox &)
{
    // The combo box takes ownership of the label.
    return new juce::Label(juce::String(), juce::String());
}

void SetupMenuStyle::positionComboBoxText(juce::ComboBox &box, juce::Label &label)
{
    // Ends short of the arrow: in a box 240 wide the text stops at 211 and the arrow starts at
    // 220.
    label.setBounds(1, 2, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}
} // namespace qel
