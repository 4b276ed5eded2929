// Pop-up menus that GUI scripts open with qel.ShowContextMenu: a Lua description of the items,
// styled by a look of the menu's own and answered through a callback once the menu closes.
#pragma once

#include "plugin/lua/binding/LuaReference.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <lua.hpp>

#include <memory>

namespace qel
{
class LuaComponent;

namespace ui
{
class ContextMenuLook : public juce::LookAndFeel_V4
{
public:
    ContextMenuLook();

    void drawPopupMenuBackground(juce::Graphics &g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String &text, const juce::String &shortcutKeyText,
                           const juce::Drawable *icon, const juce::Colour *textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                   int standardMenuItemHeight, int &idealWidth,
                                   int &idealHeight) override;
    int getMenuWindowFlags() override;

    juce::Font menuFont;
    juce::Colour backgroundColour;
};

// A section title: cannot be chosen.
class CustomHeaderItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    CustomHeaderItemComponent(const juce::String &text, ContextMenuLook &look);
    void getIdealSize(int &idealWidth, int &idealHeight) override;
    void paint(juce::Graphics &g) override;

private:
    ContextMenuLook &look;
};

class CustomSpacerItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    explicit CustomSpacerItemComponent(int height);
    void getIdealSize(int &idealWidth, int &idealHeight) override;

    const int itemHeight;
};

class CustomSeparatorItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    explicit CustomSeparatorItemComponent(int height);
    void getIdealSize(int &idealWidth, int &idealHeight) override;
    void paint(juce::Graphics &g) override;

    const int itemHeight;
};

// Hands the menu's result to the script's function under the component's lock. A component that
// goes while its menu is open dismisses the menu, and the result then reaches neither the
// component nor its Lua state.
class ContextMenuCallback : public juce::ModalComponentManager::Callback,
                            private juce::ComponentListener
{
public:
    ContextMenuCallback(LuaComponent *component, const LuaReference &callback,
                        bool callbackIsFunction, std::shared_ptr<ContextMenuLook> lookAndFeel);
    ~ContextMenuCallback() override;
    void modalStateFinished(int result) override;
    // The open menu's window, dismissed when the component goes.
    void setMenuWindow(juce::Component *window) { menuWindow = window; }

private:
    void componentBeingDeleted(juce::Component &component) override;
    // The reference, given up without touching a Lua state that may be gone.
    void abandonCallback();

    juce::Component::SafePointer<LuaComponent> component;
    std::unique_ptr<LuaReference> callback;
    bool callbackIsFunction;
    std::shared_ptr<ContextMenuLook> lookAndFeel;
    juce::Component::SafePointer<juce::Component> menuWindow;
};
} // namespace ui

// Fills the menu from the description on top of the stack, numbering the items that can be
// chosen from `counter` on, sub-menu items before the entry that opens them.
void buildContextMenu(lua_State *L, juce::PopupMenu &menu, ui::ContextMenuLook &look, int &counter,
                      bool disabledItemClickable, juce::Colour textColour,
                      juce::Colour disabledColour);

// qel.ShowContextMenu: 0 when the menu was shown, -1 when the items are not a table.
int showContextMenu(LuaReference items, LuaReference callback, LuaReference style);
// Puts qel.ShowContextMenu into the state.
void registerContextMenu(lua_State *L);
} // namespace qel
