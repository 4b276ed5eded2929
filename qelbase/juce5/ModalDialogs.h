// Scripted modal dialogs: platformGUI.showModalDialog runs a dialog script in a component and Lua
// state of its own inside a borderless window and waits in a nested message loop until the dialog
// script closes it with platformGUI.closeModalDialog; the dialog's result text goes back.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <lua.hpp>

namespace qel
{
class TempDialogWindow : public juce::DialogWindow
{
public:
    TempDialogWindow();

    // The window consumes no key: Escape goes to the dialog's script and does not close it.
    bool keyPressed(const juce::KeyPress &key) override;
    juce::BorderSize<int> getBorderThickness() override;
    void closeButtonPressed() override;

private:
    juce::BorderSize<int> border;
};

// showModalDialog (script [, text]) -> result text or nil
int showModalDialog(lua_State *L);
// closeModalDialog ([result])
int closeModalDialog(lua_State *L);
} // namespace qel
