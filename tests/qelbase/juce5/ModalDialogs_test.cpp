// Scripted modal dialogs opened from a real component; each dialog script closes itself from its
// own timer, and a watchdog ends any loop that would otherwise never return.
#include "plugin/lua/LuaCalls.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/ModalDialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs dialog scripts through `platformGUI.showModalDialog` and compares what comes back as text.
// The fixture holds one Lua state and an opener component built on it. `show` makes the call, and
// the call returns only when the dialog has ended, so anything that must happen meanwhile has to
// come from a timer that the dialog's loop dispatches. `dialog` puts a common prelude before each
// test's own callbacks. The watchdog is such a timer too: it cancels every modal component after
// ten seconds, and the fixture then fails the test.
class Watchdog : public juce::Timer
{
public:
    void timerCallback() override
    {
        // Recorded before the cancelling, because the cancelled call returns like any other and
        // only this flag tells TearDown that the dialog was forced to end.
        fired = true;
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    }
    bool fired = false;
};

class ModalDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        component = std::make_unique<qel::LuaComponent>("", "", opener, 300, 200, L, nullptr);
        watchdog.startTimer(10000);
    }
    void TearDown() override
    {
        watchdog.stopTimer();
        EXPECT_FALSE(watchdog.fired) << "a dialog did not close by itself";
        // The component was built on `L`, so it goes before the state is closed.
        component.reset();
        lua_close(L);
    }
    // What showModalDialog returns for the dialog script and text, "nil" for nil.
    std::string show(const std::string &script, const char *text = nullptr)
    {
        lua_settop(L, 0);
        lua_getglobal(L, "platformGUI");
        lua_getfield(L, -1, "showModalDialog");
        lua_pushlstring(L, script.data(), script.size());
        if (text != nullptr)
            lua_pushstring(L, text);
        // The argument count follows `text`: without it the script gets no second argument at all,
        // not a nil. An error comes back as text that matches no expected result, and the message
        // it leaves on the stack is cleared by the next call's `lua_settop`.
        if (lua_pcall(L, text != nullptr ? 2 : 1, 1, 0) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        // nil is handled apart because `lua_tostring` gives a null pointer for it, from which no
        // `std::string` can be made. A number is converted, so 5 reads as "5".
        const std::string result = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_settop(L, 0);
        return result;
    }
    std::string global(const char *name)
    {
        lua_getglobal(L, name);
        const std::string value = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    // Counts its ticks but sets no interval itself; a test that wants the opener's timer running
    // has to start it.
    static constexpr const char *opener = R"(
callbacks = {}
ticks = 0
function callbacks.onTimer() ticks = ticks + 1 end
)";

    // Declared first, so JUCE is up before the watchdog and the component exist and is shut down
    // after both are gone.
    juce::ScopedJuceInitialiser_GUI runtime;
    Watchdog watchdog;
    lua_State *L = nullptr;
    std::unique_ptr<qel::LuaComponent> component;
};

// A dialog of 120 x 80 that runs `onTimer` every 10 ms.
std::string dialog(const std::string &body)
{
    // `opened` and `size` keep what the dialog was told, for the body to hand back. The body comes
    // last, so it can add callbacks to the table or replace those set here.
    return R"(
callbacks = {}
function callbacks.initModalDialog(text)
    opened = text
    platformGUI.setTimerInterval(0.01)
    return 120, 80
end
function callbacks.windowSizeChanged(w, h) size = w .. 'x' .. h end
)" + body;
}

TEST_F(ModalDialog, TheResultIsTheClosingTextOrWhatTheScriptGives)
{
    struct Case
    {
        std::string body;
        const char *text;
        const char *expected;
    };
    // A closing value wins: with "hi" as text, `opened .. size` gives "hi" and "120x80", hence
    // "hi120x80". Closing without a value asks `getDialogResult`, and the result is nil when that
    // callback is missing or raises an error.
    const Case cases[] = {
        {"function callbacks.onTimer() platformGUI.closeModalDialog('ok') end", nullptr, "ok"},
        {"function callbacks.onTimer() platformGUI.closeModalDialog(5) end", nullptr, "5"},
        {"function callbacks.onTimer() platformGUI.closeModalDialog(opened .. size) end", "hi",
         "hi120x80"},
        {"function callbacks.onTimer() platformGUI.closeModalDialog() end\n"
         "function callbacks.getDialogResult() return 'picked' end",
         nullptr, "picked"},
        {"function callbacks.onTimer() platformGUI.closeModalDialog() end", nullptr, "nil"},
        {"function callbacks.onTimer() platformGUI.closeModalDialog() end\n"
         "function callbacks.getDialogResult() error('lost') end",
         nullptr, "nil"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(show(dialog(c.body), c.text), c.expected) << c.body;
}

TEST_F(ModalDialog, ADialogThatCannotStartReturnsNilWithoutAWindow)
{
    struct Case
    {
        const char *script;
        const char *printed;
    };
    // Lacking either of the two callbacks, or failing to compile, prints nothing; an error while
    // one of them runs is printed with its own prefix. Level 0 in `error('boom', 0)` keeps the
    // source position out of the message, so the whole output can be compared.
    const Case cases[] = {
        {"callbacks = { windowSizeChanged = function() end }", ""},
        {"callbacks = { initModalDialog = function() return 10, 10 end }", ""},
        {"callbacks = { initModalDialog = function() error('boom', 0) end,"
         " windowSizeChanged = function() end }",
         "Error loading modal component script: boom"},
        {"callbacks = { initModalDialog = function() return {}, 10 end,"
         " windowSizeChanged = function() end }",
         "Error loading modal component script: initModalDialog's result 1 is no number but a "
         "table"},
        {"callbacks = { initModalDialog = function() return 10, 10 end,"
         " windowSizeChanged = function() error('tight', 0) end }",
         "Error calling windowSizeChanged: tight"},
        {"this is no Lua", ""},
    };
    for (const Case &c : cases)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(show(c.script), "nil") << c.script;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.script;
    }
}

TEST_F(ModalDialog, TheArgumentsAreChecked)
{
    // `pcall` returns false and then the message, so the message is value 1.
    EXPECT_NE(runLuaChunk(L, nullptr, "return pcall(platformGUI.showModalDialog)")
                  .values.at(1)
                  .text.find("bad argument #1"),
              std::string::npos);
}

TEST_F(ModalDialog, TheOpenersTimerWaitsWhileTheDialogIsOpen)
{
    ASSERT_TRUE(runLuaString(L, "platformGUI.setTimerInterval(0.001)", 0, true));
    const std::string script = dialog(R"(
count = 0
function callbacks.onTimer()
    count = count + 1
    if count == 10 then platformGUI.closeModalDialog('done') end
end
)");
    lua_pushstring(L, script.c_str());
    lua_setglobal(L, "script");
    // `before` and `after` are read in the same chunk, right beside the call, so no event loop of
    // the test's runs between them and the dialog. The dialog stays for ten ticks of 10 ms, in
    // which an opener still ticking every millisecond would have moved the count.
    ASSERT_TRUE(runLuaString(
        L, "before = ticks; result = platformGUI.showModalDialog(script); after = ticks", 0, true));
    EXPECT_EQ(global("result"), "done");
    EXPECT_EQ(global("after"), global("before"));
    EXPECT_EQ(component->getOpenModalDialog(), nullptr);
}

TEST_F(ModalDialog, EscapeReachesTheDialogScriptAndDoesNotCloseIt)
{
    struct PressEscape : juce::Timer
    {
        void timerCallback() override
        {
            auto *modal = dynamic_cast<qel::TempDialogWindow *>(
                juce::Component::getCurrentlyModalComponent());
            // The timer starts before the dialog exists, so early ticks find nothing to press and
            // wait for the next.
            if (modal == nullptr || modal->getPeer() == nullptr)
                return;
            // Stopped before the key is sent, so that Escape is pressed once.
            stopTimer();
            // The virtual display has no window manager to focus the dialog's window.
            modal->getContentComponent()->grabKeyboardFocus();
            modal->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        }
    } press;
    press.startTimer(20);
    EXPECT_EQ(show(dialog(R"(
function callbacks.onKeyPressed(text, name) key = name end
function callbacks.onTimer()
    if key then
        -- Still open after the key: the window did not close on Escape.
        seen = (seen or 0) + 1
        if seen == 3 then platformGUI.closeModalDialog(key) end
    end
end
)")),
              "escape");
}

TEST_F(ModalDialog, ADialogOpenedFromADialogReturnsToTheFirst)
{
    const std::string inner =
        dialog("function callbacks.onTimer() platformGUI.closeModalDialog('inner') end");
    lua_pushstring(L, inner.c_str());
    lua_setglobal(L, "inner");
    // `got` is nil on the first tick, which opens the inner dialog and stays in that call until it
    // closes. A later tick finds `got` set and closes the outer one.
    std::string outer = dialog(R"(
function callbacks.onTimer()
    if not got then
        got = platformGUI.showModalDialog(INNER)
    else
        platformGUI.closeModalDialog('outer after ' .. got)
    end
end
)");
    // The inner script travels to the first dialog as a Lua literal.
    outer.replace(outer.find("INNER"), 5, "[==[" + inner + "]==]");
    EXPECT_EQ(show(outer), "outer after inner");
}

TEST_F(ModalDialog, TheDialogScriptIsToldItCloses)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(show(dialog("function callbacks.onTimer() platformGUI.closeModalDialog('x') end\n"
                          "function callbacks.willClose() io.write('closing') end")),
              "x");
    // The exact match also shows that `willClose` ran once: a second call would give
    // "closingclosing".
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "closing");
}

TEST_F(ModalDialog, CloseModalDialogOutsideADialogChangesNothing)
{
    const LuaCallResult r =
        runLuaChunk(L, nullptr, "return pcall(platformGUI.closeModalDialog, 'stray')");
    ASSERT_FALSE(r.values.empty());
    EXPECT_TRUE(r.values[0].boolean);
    // The stray text must not be kept for the next dialog, which closes without a value and so has
    // to give nil.
    EXPECT_EQ(show(dialog("function callbacks.onTimer() platformGUI.closeModalDialog() end")),
              "nil");
}
} // namespace
