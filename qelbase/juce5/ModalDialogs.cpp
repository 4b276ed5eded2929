/*
 * Runs a script's modal dialog as a nested call: showModalDialog builds a second LuaComponent with
 * a Lua state of its own, asks its script for a size, shows it in a window and stays in
 * runModalLoop until the window leaves its modal state. closeModalDialog, called from the dialog's
 * script, stores the result in that state's registry and ends the modal state. pushResult then
 * copies the result to the opener's state. The two states exchange nothing but text, and the
 * dialog's state is used here under the dialog's lock, before and after the loop but not across
 * it.
 */
#include "qelbase/juce5/ModalDialogs.h"

#include "platform/critical_section_lock.h"
#include "plugin/lua/LuaCalls.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/MessageLoopPasses.h"
#include "qelbase/juce5/ScriptNumbers.h"
#include "qelbase/juce5/WindowServices.h"

#include <memory>
#include <stdio.h>
#include <string>

namespace qel
{
namespace
{
// Registry key in the dialog's own state: closeModalDialog writes it and pushResult reads it, so
// nested dialogs do not see each other's results.
const char *const resultKey = "RETURNED_STRING";
constexpr int dialogConstructionSize = 100;

void printFailure(const char *prefix, const char *message)
{
    fprintf(stdout, "%s%s", prefix, message != nullptr ? message : "");
    fflush(stdout);
}

// One result of initModalDialog: nil counts as 0; what is no number fails the dialog.
bool readSize(lua_State *D, int index, int *size)
{
    // lua_isnumber also accepts a string that converts, so a script returning "300" gets a side of
    // 300.
    if (lua_isnil(D, index))
        *size = 0;
    else if (lua_isnumber(D, index))
        *size = saturatedInt(lua_tonumber(D, index));
    else
    {
        const std::string message = std::string("initModalDialog's result ") +
                                    (index == -2 ? "1" : "2") + " is no number but a " +
                                    luaL_typename(D, index);
        printFailure("Error loading modal component script: ", message.c_str());
        return false;
    }
    return true;
}

// Pushes the value at `index` of D onto L when it is a text or a number; whether it did.
bool moveText(lua_State *D, int index, lua_State *L)
{
    if (lua_type(D, index) != LUA_TSTRING && lua_type(D, index) != LUA_TNUMBER)
        return false;
    size_t length = 0;
    // The length goes along, so text with embedded zero bytes arrives whole. A number is turned
    // into a string in D's stack slot first: 42 arrives as "42".
    const char *text = lua_tolstring(D, index, &length);
    lua_pushlstring(L, text, length);
    return true;
}

// Runs the dialog script up to its window size; false (printed) when the dialog is not shown.
bool prepareDialog(lua_State *D, const std::string &text, int *width, int *height)
{
    if (!hasLuaFunction(D, "initModalDialog", "callbacks"))
        return false;
    lua_pushlstring(D, text.data(), text.size());
    if (lua_pcall(D, 1, 2, 0) != 0)
    {
        printFailure("Error loading modal component script: ", lua_tostring(D, -1));
        return false;
    }
    if (!readSize(D, -2, width) || !readSize(D, -1, height))
        return false;
    *width = clampedWindowSide(*width);
    *height = clampedWindowSide(*height);
    // Both results have been read by now; the stack is emptied before the next call is built on
    // it.
    lua_settop(D, 0);
    if (!hasLuaFunction(D, "windowSizeChanged", "callbacks"))
        return false;
    // The script is told the clamped sides, which may differ from those it returned.
    lua_pushinteger(D, *width);
    lua_pushinteger(D, *height);
    if (lua_pcall(D, 2, 0, 0) != 0)
    {
        printFailure("Error calling windowSizeChanged: ", lua_tostring(D, -1));
        return false;
    }
    return true;
}

// The dialog's result pushed onto L: the stored text, else getDialogResult's, else nil.
void pushResult(lua_State *D, lua_State *L)
{
    lua_settop(D, 0);
    lua_getfield(D, LUA_REGISTRYINDEX, resultKey);
    // closeModalDialog without an argument stores nothing, so the field is nil, moveText pushes
    // nothing and the script's getDialogResult is asked instead.
    if (moveText(D, -1, L))
        return;
    lua_settop(D, 0);
    // Each path leaves exactly one value on L, because moveText pushes only when it answers true.
    // An error in getDialogResult is dropped and gives nil.
    if (!hasLuaFunction(D, "getDialogResult", "callbacks") || lua_pcall(D, 0, 1, 0) != 0 ||
        !moveText(D, -1, L))
        lua_pushnil(L);
}
} // namespace

TempDialogWindow::TempDialogWindow() : juce::DialogWindow("", juce::Colours::white, false, true)
{
    border = juce::BorderSize<int>(0);
}

bool TempDialogWindow::keyPressed(const juce::KeyPress &)
{
    return false;
}

juce::BorderSize<int> TempDialogWindow::getBorderThickness()
{
    return border;
}

void TempDialogWindow::closeButtonPressed()
{
    // The 0 is not the dialog's result: showModalDialog ignores the loop's value, and pushResult
    // still asks the script.
    setVisible(false);
    exitModalState(0);
}

int showModalDialog(lua_State *L)
{
    LuaComponent *opener = requireLuaComponent(L);
    // The argument checks can raise a Lua error, which may skip destructors, so they come before
    // the first object that has one.
    const char *script = luaL_checkstring(L, 1);
    size_t textLength = 0;
    const char *textArgument = luaL_optlstring(L, 2, "", &textLength);
    const std::string text(textArgument, textLength);
    if (opener->scriptsStopped())
    {
        lua_pushnil(L); // a release is on its way: no dialog
        return 1;
    }
    // The null state and lock make the component create its own. The size only serves until
    // initModalDialog has answered.
    auto dialog = std::make_unique<LuaComponent>(
        opener->getSupportScriptPath().c_str(), opener->getLuaPrologue().c_str(), script,
        dialogConstructionSize, dialogConstructionSize, nullptr, nullptr);
    lua_State *D = dialog->getLuaState();
    int width = 0, height = 0;
    {
        CriticalSectionLock held(dialog->getLock());
        const bool shown = prepareDialog(D, text, &width, &height);
        lua_settop(D, 0);
        if (!shown)
        {
            lua_pushnil(L);
            return 1;
        }
    }
    auto window = std::make_unique<TempDialogWindow>();
    window->setTitleBarHeight(0);
    window->setDropShadowEnabled(true);
    window->setResizable(false, false);
    window->setAlwaysOnTop(true);
    // The window does not own the component; `dialog` does, because its Lua state is still needed
    // once the loop has ended.
    window->setContentNonOwned(dialog.get(), true);
    window->setContentComponentSize(width, height);
    dialog->setWantsKeyboardFocus(true);
    if (juce::ComponentPeer *peer = dialog->getPeer())
        peer->setCurrentRenderingEngine(1);
    dialog->setVisible(true);
    window->centreAroundComponent(opener, window->getWidth(), window->getHeight());
    window->setVisible(true);
    // Set before the loop: it makes the opener busy, so a release asked for meanwhile is deferred,
    // and it lets stopScripts reach this window.
    opener->setOpenModalDialog(window.get());
    // The dialog's script may have run a loop of its own, in which a release stopped the opener.
    if (!opener->scriptsStopped())
        runModalLoop(*window);
    // Cleared while the window still exists, so the opener never keeps a pointer to a deleted one.
    opener->setOpenModalDialog(nullptr);
    window->clearContentComponent();
    {
        // D belongs to the dialog component, so the result has to be copied to L before the
        // component is deleted.
        CriticalSectionLock held(dialog->getLock());
        pushResult(D, L);
        lua_settop(D, 0);
    }
    window.reset();
    dialog.reset();
    // Last: a release that waited for this dialog may follow.
    opener->modalLoopEnded();
    return 1;
}

int closeModalDialog(lua_State *L)
{
    LuaComponent *component = requireLuaComponent(L);
    if (!lua_isnoneornil(L, 1))
    {
        // A number passes this check and is converted in place, so the registry receives text; a
        // table raises an error and the dialog stays open.
        luaL_checkstring(L, 1);
        lua_pushvalue(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, resultKey);
    }
    // This only asks the window to leave its modal state. The script call returns normally, and
    // the loop in showModalDialog ends afterwards.
    if (auto *window = component->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(0);
    return 0;
}
} // namespace qel
