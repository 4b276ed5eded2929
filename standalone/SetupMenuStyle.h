// The flat, light look of the Setup panel's combo boxes, their pop-up menus and the scroll bars of
// its lists.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qel
{
// The overrides replace the drawing of these few parts and leave everything else to the base
// class. JUCE keeps a plain pointer to a look and feel, so this object must outlive the components
// it is set on, or be detached from them first.
class SetupMenuStyle : public juce::LookAndFeel_V4
{
public:
    void drawScrollbar(juce::Graphics &g, juce::ScrollBar &scrollbar, int x, int y, int width,
                       int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                       bool isMouseOver, bool isMouseDown) override;
    void drawPopupMenuBackground(juce::Graphics &g, int width, int height) override;
    // icon and textColour may be null, which is how JUCE passes an item without a picture or a
    // colour of its own.
    void drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String &text, const juce::String &shortcutKeyText,
                           const juce::Drawable *icon, const juce::Colour *textColour) override;
    void drawPopupMenuUpDownArrow(juce::Graphics &g, int width, int height,
                                  bool isScrollUpArrow) override;
    void drawComboBox(juce::Graphics &g, int width, int height, bool isButtonDown, int buttonX,
                      int buttonY, int buttonW, int buttonH, juce::ComboBox &box) override;
    juce::Font getComboBoxFont(juce::ComboBox &box) override;
    // The returned label passes to the combo box, which deletes it.
    juce::Label *createComboBoxTextBox(juce::ComboBox &box) override;
    void positionComboBoxText(juce::ComboBox &box, juce::Label &label) override;
};
} // namespace qel
