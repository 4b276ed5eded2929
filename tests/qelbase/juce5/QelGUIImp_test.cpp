// GUI objects as the editor makes them, each on its own Lua state, with JUCE's runtime started
// and ended by the objects themselves.
#include "plugin/lua/LuaCalls.h"
#include "qelbase/juce5/GUIRuntime.h"
#include "qelbase/juce5/QelGUIImp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
// Creates GUI objects on Lua states and drives them from the test's thread, while their components
// live on JUCE's message thread. Components are therefore reached through `runOnMessageThread` or
// `callAsync`, and a state in use by a GUI is read under the object's lock. The first object
// starts the runtime and the release of the last ends it, which the tests see by the message
// manager being gone. The release tests open a dialog from a script event, wait until it shows,
// free the object from outside and then inspect the state directly.
juce::Rectangle<int> screenBounds(QelGUIImp *gui)
{
    juce::Rectangle<int> bounds;
    qel::runOnMessageThread([&] { bounds = gui->component->getScreenBounds(); });
    return bounds;
}

TEST(GUIObjects, ShareOneLookAndFeelAndEndTheRuntimeWithTheLast)
{
    // The second round shows that the runtime can be started again after it has ended completely.
    for (int round = 0; round < 2; ++round)
    {
        lua_State *first = luaL_newstate(), *second = luaL_newstate();
        luaL_openlibs(first);
        luaL_openlibs(second);
        QelGUIImp *a = createQelGUIImp("", "", first, nullptr, 100, 100, 1, nullptr);
        QelGUIImp *b = createQelGUIImp("", "", second, nullptr, 100, 100, 1, nullptr);
        ASSERT_NE(qel::sharedLookAndFeel(), nullptr);
        juce::LookAndFeel *looks[2] = {};
        // The lambda fills locals by reference, which relies on the call returning only after the
        // lambda has run.
        qel::runOnMessageThread(
            [&]
            {
                looks[0] = &a->component->getLookAndFeel();
                looks[1] = &b->component->getLookAndFeel();
            });
        EXPECT_EQ(looks[0], qel::sharedLookAndFeel()) << round;
        EXPECT_EQ(looks[1], qel::sharedLookAndFeel()) << round;
        EXPECT_EQ(getQelGUIImpLuaState(a), first);
        freeQelGUIImp(a);
        // One object is left, so the runtime must still be there. The accessor that creates
        // nothing is used because `getInstance` would make a message manager and spoil the check.
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << round;
        freeQelGUIImp(b);
        EXPECT_EQ(qel::sharedLookAndFeel(), nullptr) << round;
        EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << round;
        // The states belong to the test and are closed only after the objects using them are
        // freed.
        lua_close(first);
        lua_close(second);
    }
}

TEST(GUIObjects, WindowlessGUILargerThanTheDisplaySitsAtTheMargin)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    QelGUIImp *gui = createQelGUIImp("", "", L, nullptr, 3000, 2000, 1, nullptr);
    // Only the corner is checked: whatever the size, the window's top left stays on the display,
    // 20 pixels in from both edges.
    EXPECT_EQ(screenBounds(gui).getTopLeft(), juce::Point<int>(20, 20));
    freeQelGUIImp(gui);
    lua_close(L);
}

TEST(GUIObjects, HostKeysReachTheScriptByTheirKeys)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    // Registered as a preloaded module before the object is made, so that `require 'app'` finds it
    // without a file. A one-character name is recorded as its byte value, since a zero byte would
    // otherwise end the C string compared below. The callback reports each key as used except 'n'.
    ASSERT_EQ(luaL_dostring(L, R"(
keys = {}
package.preload.app = function()
    callbacks = { onKeyPressed = function(text, name)
        if name and #name == 1 then name = string.byte(name) end
        keys[#keys + 1] = tostring(text) .. ' ' .. tostring(name)
        return text ~= 'n'
    end }
end)"),
              0);
    QelGUIImp *gui = createQelGUIImp("", "", L, nullptr, 200, 100, 1, nullptr);
    // A key without a character arrives as nil text and a name, such as "nil F1". One with a
    // character arrives as that text and a name of byte 0, even if it has a virtual code too: 'x'
    // with 52 records "x 0", just as 'a' with 0 records "a 0".
    const struct
    {
        VstInt32 character;
        unsigned char virt;
        bool used;
        const char *recorded;
    } cases[] = {
        {0, 22, true, "nil delete"}, {0, 40, true, "nil F1"}, {0, 4, true, "nil return"},
        {'a', 0, true, "a 0"},       {'x', 52, true, "x 0"},  {'n', 0, false, "n 0"},
    };
    for (const auto &c : cases)
    {
        vst2::KeyCode key{};
        key.character = c.character;
        key.virt = c.virt;
        EXPECT_EQ(forwardKeyToQelGUIImp(gui, key), c.used) << c.recorded;
        // The GUI may run the script on another thread, so the state is read, and its stack
        // emptied again, while the lock is held.
        lockQelGUIImp(gui);
        lua_getglobal(L, "keys");
        lua_rawgeti(L, -1, (int)lua_objlen(L, -1));
        EXPECT_STREQ(lua_tostring(L, -1), c.recorded);
        lua_settop(L, 0);
        unlockQelGUIImp(gui);
    }
    freeQelGUIImp(gui);
    lua_close(L);
}

// A GUI script on the test's state whose dialog (or code editor) stays open until something else
// ends it; `openFrom` says which event opens it. The timer counts its ticks throughout.
const char *const openerScript = R"(
ticks = 0
local function open()
    opened = true
    if dialogScript == 'code editor' then
        result = CodeEditor.ShowModal('abc')
    else
        result = tostring(platformGUI.showModalDialog(dialogScript))
    end
    ticksAtReturn = ticks
end
package.preload.app = function()
    callbacks = {
        onMouseDown = function() if openFrom == 'down' then open() end end,
        onMouseUp = function() if openFrom == 'up' then open() end end,
        onKeyPressed = function() if openFrom == 'key' then open() end return true end,
        onTimer = function()
            ticks = ticks + 1
            if openFrom == 'timer' and not opened then open() end
        end,
    }
    platformGUI.setTimerInterval(0.01)
end
)";
// Has no timer and never closes itself, so it stays until something outside ends it. Its result
// "ended" then shows that `getDialogResult` was still asked.
const char *const lastingDialog = R"(
callbacks = {
    initModalDialog = function() return 60, 40 end,
    windowSizeChanged = function() end,
    getDialogResult = function() return 'ended' end,
}
)";
// A dialog that opens a lasting dialog of its own from its first tick.
const std::string nestingDialog = R"(
callbacks = {
    initModalDialog = function() platformGUI.setTimerInterval(0.01) return 80, 60 end,
    windowSizeChanged = function() end,
    getDialogResult = function() return 'ended' end,
    onTimer = function()
        if not inner then inner = true platformGUI.showModalDialog([[)" +
                                  std::string(lastingDialog) + R"(]]) end
    end,
}
)";

void trigger(qel::LuaComponent &component, const std::string &from)
{
    if (from == "key")
    {
        component.keyPressed(juce::KeyPress('k', 0, 'k'));
        return;
    }
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent e(source, {10, 20}, juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0,
                             0, &component, &component, juce::Time::getCurrentTime(), {10, 20},
                             juce::Time::getCurrentTime(), 1, false);
    // `mouseDown` may run a dialog's whole loop before it returns, and the component may be
    // deleted by then. The safe pointer turns null in that case and the release of the button is
    // skipped.
    juce::Component::SafePointer<qel::LuaComponent> alive(&component);
    component.mouseDown(e);
    if (alive != nullptr)
        alive->mouseUp(e);
}

// How deep the dialogs of the component nest: 0 when none is open.
int openDialogs(qel::LuaComponent &component)
{
    int depth = 0;
    qel::runOnMessageThread(
        [&]
        {
            // Goes from a component to its open window and on to the script component inside that
            // window. With the nesting dialog it counts the outer window, then the inner one, and
            // stops at 2. A window whose content is no script component, as it may be for the code
            // editor, is counted and ends the walk.
            for (qel::LuaComponent *c = &component; c != nullptr && c->getOpenModalDialog();)
            {
                ++depth;
                auto *window = dynamic_cast<juce::ResizableWindow *>(c->getOpenModalDialog());
                c = window ? dynamic_cast<qel::LuaComponent *>(window->getContentComponent())
                           : nullptr;
            }
        });
    return depth;
}

std::string text(lua_State *L, const char *expression)
{
    const LuaCallResult r = runLuaChunk(L, nullptr, (std::string("return ") + expression).c_str());
    // No value, as after an error, reads as empty text. Numbers lose their fraction, so a count of
    // 12 gives "12".
    if (r.values.empty())
        return "";
    return r.values[0].kind == LuaValue::Number ? std::to_string((long long)r.values[0].number)
                                                : r.values[0].text;
}

// The plug-in closes its instance from the host's thread while the GUI script's dialog is open:
// the release ends the dialogs, waits until the script call that opened them has returned, and
// nothing of the GUI touches the state after it (the test closes the state at once).
TEST(GUIObjects, ReleaseWhileADialogIsOpenEndsItAndCompletesAfterTheOpeningCall)
{
    const struct
    {
        const char *from;
        const std::string dialog;
        int depth;
        const char *result;
    } cases[] = {
        {"down", lastingDialog, 1, "ended"}, {"up", lastingDialog, 1, "ended"},
        {"key", lastingDialog, 1, "ended"},  {"timer", lastingDialog, 1, "ended"},
        {"up", nestingDialog, 2, "ended"},   {"key", "code editor", 1, "abc"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.depth));
        lua_State *L = luaL_newstate();
        luaL_openlibs(L);
        t_critical_section *lock = critical_section_create();
        ASSERT_EQ(luaL_dostring(L, openerScript), 0);
        // The globals are set before the object is made, because from then on its timer may run
        // the script at any moment.
        lua_pushstring(L, c.from);
        lua_setglobal(L, "openFrom");
        lua_pushstring(L, c.dialog.c_str());
        lua_setglobal(L, "dialogScript");
        QelGUIImp *gui = createQelGUIImp("", "", L, lock, 200, 100, 1, nullptr);
        qel::LuaComponent &component = *gui->component;
        // Posted rather than waited for: the handler does not return while the dialog is open, so
        // a waiting call would block the test here. The timer case needs no trigger, as the script
        // opens its dialog on its first tick.
        if (std::string(c.from) != "timer")
            juce::MessageManager::callAsync([&component, &c] { trigger(component, c.from); });
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The nested case passes through depth 1 before the dialog's first tick opens the second,
        // so the wait is for the full depth. The time limit turns a dialog that never opens into a
        // failure instead of a hang.
        while (openDialogs(component) < c.depth && std::chrono::steady_clock::now() < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(openDialogs(component), c.depth);
        freeQelGUIImp(gui);
        // The GUI and JUCE's runtime are gone: the state is the test's alone.
        EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ(qel::findLuaComponent(L), nullptr);
        // `result` is assigned only after the opening call has returned, so finding it shows that
        // the script was allowed to finish.
        EXPECT_EQ(text(L, "result"), c.result);
        // `ticksAtReturn` was taken as the call returned; an equal count means that no timer
        // callback ran on the state after that.
        EXPECT_EQ(text(L, "ticks"), text(L, "ticksAtReturn"));
        lua_close(L);
        critical_section_delete(lock);
    }
}

TEST(GUIObjects, NullObjectIsIgnored)
{
    attachQelGUIImp(nullptr, nullptr);
    hideQelGUIImp(nullptr);
    lockQelGUIImp(nullptr);
    unlockQelGUIImp(nullptr);
    freeQelGUIImp(nullptr);
    EXPECT_EQ(getQelGUIImpLuaState(nullptr), nullptr);
    EXPECT_FALSE(forwardKeyToQelGUIImp(nullptr, vst2::KeyCode{}));
}
} // namespace
