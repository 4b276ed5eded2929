// Text fields opened by the script: where they sit, how edits end, the callbacks they call in the
// table the script gave, and the single-line and multi-line fields side by side.
#include "qelbase/juce5/LuaComponent.h"
#include "tests/qelbase/juce5/ScriptHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using script_harness::Editor;

const char *const recorder = R"(
log = {}
function rec(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    log[#log + 1] = table.concat(parts, ' ')
end
function logged() local s = table.concat(log, '; ') log = {} return s end
function recorderOf(name)
    return {
        endEdit = function(text, byKey) rec(name .. ' end', text, byKey) end,
        textChanged = function(text) rec(name .. ' changed', text) end,
        textSizeChanged = function(w, h) rec(name .. ' size') end,
        tabPressed = function(shift) rec(name .. ' tab', shift) end,
        visibleAreaChanged = function(x, y, w, h) lastArea = table.concat({name, x, y, w, h}, ' ') end,
    }
end
cbs = recorderOf('f')
callbacks = {onKeyPressed = function(text, name) rec('key', name) return true end}
)";

void pump(int milliseconds = 40)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

class TextFields : public testing::Test
{
protected:
    void SetUp() override
    {
        e.component->addToDesktop(0);
        e.component->setVisible(true);
        // The window takes the focus only once the server has mapped it.
        for (int waited = 0; waited < 250 && !e.component->hasKeyboardFocus(true); ++waited)
        {
            e.component->grabKeyboardFocus();
            pump(20);
        }
        ASSERT_TRUE(e.component->hasKeyboardFocus(true));
        ASSERT_EQ(e.run(recorder), "");
    }
    juce::TextEditor *field(bool multiLine = false) { return e.component->getTextField(multiLine); }
    std::string bounds(bool multiLine = false)
    {
        return field(multiLine) ? field(multiLine)->getBounds().toString().toStdString() : "none";
    }
    // A key pressed in the field, and the messages it posts handled.
    bool press(const juce::KeyPress &key, bool multiLine = false)
    {
        const bool used = field(multiLine)->keyPressed(key);
        pump();
        return used;
    }
    std::string logged() { return e.value("logged()"); }
    // Whether the component holds the focus in its window. The server may take the window's
    // focus away meanwhile (as windows of earlier tests go): the window then asks for it again,
    // and gets back the component that held it.
    bool holdsFocus(juce::Component &c)
    {
        for (int waited = 0; waited < 100; ++waited)
        {
            if (c.hasKeyboardFocus(false))
                return true;
            if (juce::ComponentPeer *peer = e.component->getPeer(); peer && !peer->isFocused())
                peer->grabFocus();
            pump(20);
        }
        return false;
    }

    Editor e{300, 200};
};

TEST_F(TextFields, OpenAtTheirBoundsWithTheTextAndTheFocus)
{
    const struct
    {
        const char *show;
        const char *bounds;
        bool multiLine;
        bool multiLineMode;
    } cases[] = {
        {"showTextField(10, 20, 100, 16, 'me', 'abc', cbs)", "9 20 100 16", false, false},
        {"showTextField(10, 20, 100, 16, 'me', 'abc', cbs, 1)", "9 20 105 16", false, true},
        {"showMultiLineTextField(10, 20, 100, 16, 'me', 'abc', cbs)", "9 23 100 16", true, false},
        {"showMultiLineTextField(10, 20, 100, 16, 'me', 'abc', cbs, 1)", "9 20 105 16", true, true},
    };
    for (const auto &c : cases)
    {
        ASSERT_EQ(e.run(std::string("platformGUI.") + c.show), "");
        pump();
        ASSERT_NE(field(c.multiLine), nullptr) << c.show;
        EXPECT_EQ(bounds(c.multiLine), c.bounds) << c.show;
        EXPECT_EQ(field(c.multiLine)->getText(), "abc");
        EXPECT_EQ(field(c.multiLine)->isMultiLine(), c.multiLineMode);
        EXPECT_TRUE(field(c.multiLine)->isVisible());
        EXPECT_TRUE(holdsFocus(*field(c.multiLine))) << c.show;
        // Six arguments change nothing.
        ASSERT_EQ(e.run(std::string("platformGUI.") +
                        (c.multiLine ? "showMultiLineTextField" : "showTextField") +
                        "(1, 2, 3, 4, 'me', 'xyz')"),
                  "");
        EXPECT_EQ(field(c.multiLine)->getText(), "abc");
        EXPECT_EQ(e.value(c.multiLine ? "platformGUI.getMultiLineTextFieldOwner()"
                                      : "platformGUI.getTextFieldOwner()"),
                  "me");
        ASSERT_EQ(e.run("platformGUI.cancelTextField() platformGUI.cancelMultiLineTextField()"),
                  "");
        EXPECT_EQ(field(c.multiLine), nullptr);
    }
    EXPECT_EQ(logged(), "");
    EXPECT_EQ(e.value("platformGUI.getTextFieldOwner()"), "");
}

TEST_F(TextFields, FieldWithAnOwnerTakesTheFocusBackAndMoves)
{
    for (const char *owner : {"'me'", "nil"})
    {
        ASSERT_EQ(e.run(std::string("platformGUI.showTextField(10, 20, 100, 16, ") + owner +
                        ", 'abc', cbs)"),
                  "");
        ASSERT_TRUE(holdsFocus(*field()));
        e.component->grabKeyboardFocus();
        pump();
        // Without an owner the focus stays with the component.
        if (std::string(owner) == "nil")
            EXPECT_TRUE(holdsFocus(*e.component));
        else
            EXPECT_TRUE(holdsFocus(*field()));
        ASSERT_EQ(e.run("platformGUI.moveTextField(30, 40)"), "");
        EXPECT_EQ(bounds(), "29 40 100 16");
        ASSERT_EQ(e.run("platformGUI.cancelTextField()"), "");
    }
}

TEST_F(TextFields, EditsEndByReturnEscapeAndStopButNotByCancel)
{
    const struct
    {
        const char *flags;
        const char *action; // a key, or a Lua chunk
        const char *log;
    } cases[] = {
        {"0", "return", "f end abc true"},
        {"0", "escape", "f end nil false"},
        {"0", "platformGUI.stopTextField()", "f end abc false"},
        {"0", "platformGUI.cancelTextField()", ""},
        {"8", "return", "f end abc true; key return"},
        {"8", "escape", "f end nil false; key escape"},
    };
    for (const auto &c : cases)
    {
        ASSERT_EQ(
            e.run(std::string("platformGUI.showTextField(10, 20, 100, 16, 'me', 'abc', cbs, ") +
                  c.flags + ")"),
            "");
        const std::string action = c.action;
        if (action == "return")
            press(juce::KeyPress(juce::KeyPress::returnKey));
        else if (action == "escape")
            press(juce::KeyPress(juce::KeyPress::escapeKey));
        else
            ASSERT_EQ(e.run(action), "");
        EXPECT_EQ(logged(), c.log) << c.flags << ' ' << c.action;
        EXPECT_EQ(field(), nullptr) << c.action;
        EXPECT_EQ(e.value("platformGUI.getTextFieldOwner()"), "");
    }
    // In multi-line mode Return starts a new line.
    ASSERT_EQ(e.run("platformGUI.showTextField(10, 20, 100, 16, 'me', 'abc', cbs, 1)"), "");
    field()->setCaretPosition(3);
    press(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->getText(), "abc\n");
    EXPECT_EQ(e.value("platformGUI.getTextFieldText()"), "abc\n");
}

TEST_F(TextFields, SecondFieldEndsTheFirstAndTabReachesTheScript)
{
    ASSERT_EQ(e.run("platformGUI.showTextField(0, 0, 50, 16, 'a', 'one', recorderOf('first')) "
                    "platformGUI.showTextField(0, 0, 50, 16, 'b', 'two', cbs)"),
              "");
    EXPECT_EQ(logged(), "first end one false");
    EXPECT_EQ(field()->getText(), "two");
    EXPECT_TRUE(
        press(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_EQ(logged(), "f tab true; f tab false");
    EXPECT_EQ(field()->getText(), "two");
}

TEST_F(TextFields, TypingReportsTheTextTwiceAndDeletionsOnce)
{
    // Narrower than the text, so that each change changes the text's width.
    ASSERT_EQ(e.run("platformGUI.showTextField(0, 0, 5, 16, 'me', 'ab', cbs)"), "");
    field()->setCaretPosition(2);
    press(juce::KeyPress('c', 0, 'c'));
    EXPECT_EQ(logged(), "f changed abc; f size; f changed abc");
    press(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(logged(), "f changed ab; f size");
    // A read-only field takes no typing and calls nothing; Tab still reaches the script.
    ASSERT_EQ(e.run("platformGUI.setTextFieldReadOnly(true)"), "");
    EXPECT_FALSE(press(juce::KeyPress('x', 0, 'x')));
    field()->insertTextAtCaret("y");
    pump();
    EXPECT_EQ(field()->getText(), "ab");
    EXPECT_EQ(logged(), "");
    press(juce::KeyPress(juce::KeyPress::tabKey));
    EXPECT_EQ(logged(), "f tab false");
    // A font change reports the text again.
    qel::ScriptFont big;
    big.font = juce::Font(40.0f);
    e.setFont("font", big);
    ASSERT_EQ(e.run("platformGUI.setTextFieldFont(0, 0, 0, 0, font)"), "");
    EXPECT_EQ(logged(), "f changed ab; f size");
}

TEST_F(TextFields, EditStateCaretAndColours)
{
    ASSERT_EQ(e.run("platformGUI.showTextField(0, 0, 100, 16, 'me', 'abcdef', cbs)"), "");
    const struct
    {
        const char *chunk;
        const char *state;
    } cases[] = {
        {"platformGUI.restoreTextFieldEditState(1, 4, 2)", "1 4 4"},
        {"platformGUI.restoreTextFieldEditState(5, 5, 2)", "2 2 2"},
        {"platformGUI.restoreTextFieldEditState()", "0 0 0"},
        {"platformGUI.setTextFieldCaretPosition(-3)", "0 0 0"},
        {"platformGUI.setTextFieldCaretPosition(99)", "6 6 6"},
        {"platformGUI.restoreTextFieldEditState(1, 4, 4)", "1 4 4"},
        {"platformGUI.selectAllTextField()", "0 6 6"},
    };
    for (const auto &c : cases)
    {
        ASSERT_EQ(e.run(c.chunk), "");
        EXPECT_EQ(e.value("table.concat({platformGUI.saveTextFieldEditState()}, ' ')"), c.state)
            << c.chunk;
    }
    const struct
    {
        const char *colour;
        juce::uint32 highlight;
    } colours[] = {
        {"0xff000080", 0x80ff0000u},
        {"0xff000080 + 2^32", 0x80ff0000u},
        {"0x00ff00ff - 2^32", 0xff00ff00u},
        {"0/0", 0x80c8c8c8u},
    };
    for (const auto &c : colours)
    {
        ASSERT_EQ(e.run(std::string("platformGUI.setTextFieldColors(") + c.colour + ", 0)"), "");
        EXPECT_EQ(field()->findColour(juce::TextEditor::highlightColourId).getARGB(), c.highlight)
            << c.colour;
    }
    EXPECT_NE(e.run("platformGUI.setTextFieldColors(0xff000080)").find("bad argument #2"),
              std::string::npos);
    // Without an open field: no values, nothing done.
    ASSERT_EQ(e.run("platformGUI.cancelTextField()"), "");
    EXPECT_EQ(e.value("select('#', platformGUI.getTextFieldText())"), "0");
    EXPECT_EQ(e.value("select('#', platformGUI.saveTextFieldEditState())"), "0");
    EXPECT_EQ(e.run("platformGUI.setTextFieldColors() platformGUI.moveTextField()"), "");
}

TEST_F(TextFields, MultiLineFieldEndsByReturnBesideAnOpenSingleLineField)
{
    ASSERT_EQ(e.run("platformGUI.showTextField(0, 0, 100, 16, 'one', 'single', recorderOf('s')) "
                    "platformGUI.showMultiLineTextField(0, 40, 100, 16, 'two', 'multi', cbs)"),
              "");
    ASSERT_NE(field(false), nullptr);
    ASSERT_NE(field(true), nullptr);
    EXPECT_EQ(logged(), "");
    press(juce::KeyPress(juce::KeyPress::returnKey), true);
    EXPECT_EQ(logged(), "f end multi true");
    EXPECT_EQ(field(true), nullptr);
    ASSERT_NE(field(false), nullptr);
    EXPECT_EQ(field(false)->getText(), "single");
    // With flag 1 Return breaks the line and Escape ends the edit.
    ASSERT_EQ(e.run("platformGUI.showMultiLineTextField(0, 40, 100, 16, 'two', 'multi', cbs, 1)"),
              "");
    field(true)->setCaretPosition(5);
    press(juce::KeyPress(juce::KeyPress::returnKey), true);
    EXPECT_EQ(field(true)->getText(), "multi\n");
    press(juce::KeyPress(juce::KeyPress::escapeKey), true);
    EXPECT_EQ(field(true), nullptr);
    EXPECT_EQ(logged(), "f changed multi\n; f size; f changed multi\n; f end nil false");
}

TEST_F(TextFields, ScrollPositionScrollsInEitherModeAndReportsTheArea)
{
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "line " + std::to_string(i) + "\n";
    e.setString("lines", lines);
    e.setString("wide", std::string(300, 'w'));
    ASSERT_EQ(e.run("platformGUI.showMultiLineTextField(0, 0, 100, 16, 'me', lines, cbs, 1)"), "");
    pump();
    logged();
    ASSERT_EQ(e.run("platformGUI.setMultiLineTextFieldScrollPosition(0, 40)"), "");
    auto *viewport = e.component->getTextFieldViewport(true);
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->getViewPosition(), juce::Point<int>(0, 40));
    const juce::Rectangle<int> view = viewport->getViewArea();
    EXPECT_EQ(view.getY(), 40);
    EXPECT_EQ(e.value("lastArea"),
              "f 0 40 " + std::to_string(view.getWidth()) + " " + std::to_string(view.getHeight()));
    ASSERT_EQ(e.run("platformGUI.setMultiLineTextFieldOrigin(0, 8)"), "");
    EXPECT_EQ(viewport->getViewPosition(), juce::Point<int>(0, 8));

    // Without flag 1 the origin stays, the scroll position moves.
    ASSERT_EQ(e.run("platformGUI.showMultiLineTextField(0, 0, 100, 16, 'me', wide, cbs)"), "");
    viewport = e.component->getTextFieldViewport(true);
    const int scrolled = viewport->getViewPosition().x;
    ASSERT_EQ(e.run("platformGUI.setMultiLineTextFieldOrigin(40, 0)"), "");
    EXPECT_EQ(viewport->getViewPosition().x, scrolled);
    ASSERT_EQ(e.run("platformGUI.setMultiLineTextFieldScrollPosition(40, 0)"), "");
    EXPECT_EQ(viewport->getViewPosition().x, 40);
    EXPECT_EQ(e.value("lastArea"), "f 40 0 " + std::to_string(viewport->getViewWidth()) + " " +
                                       std::to_string(viewport->getViewHeight()));
}

TEST_F(TextFields, MultiLineFieldHasNoMenuAndReportsAReleasedFont)
{
    ASSERT_EQ(e.run("platformGUI.showTextField(0, 0, 100, 16, 'one', 'single', cbs) "
                    "platformGUI.showMultiLineTextField(0, 40, 100, 16, 'two', 'multi', cbs)"),
              "");
    EXPECT_TRUE(field(false)->isPopupMenuEnabled());
    EXPECT_FALSE(field(true)->isPopupMenuEnabled());
    qel::ScriptFont font;
    e.setFont("gone", font);
    ASSERT_EQ(e.run("getmetatable(gone).__gc(gone)"), "");
    testing::internal::CaptureStdout();
    ASSERT_EQ(e.run("platformGUI.setMultiLineTextFieldFont(0, 0, 0, 0, gone) "
                    "platformGUI.setTextFieldFont(0, 0, 0, 0, gone)"),
              "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Doesn't exist.\n");
    EXPECT_EQ(logged(), "");
}

// endEdit that stops its own field and opens the next: the field is ended once, and the editor
// it runs from is deleted only once the call has returned.
TEST_F(TextFields, FieldEndedFromItsOwnEndEditEndsOnce)
{
    ASSERT_EQ(e.run(R"(
        reentrant = recorderOf('r')
        reentrant.endEdit = function(text, byKey)
            rec('r end', text, byKey)
            platformGUI.stopTextField()
            platformGUI.showTextField(0, 0, 50, 16, 'next', 'next', cbs)
        end
        platformGUI.showTextField(0, 0, 50, 16, 'me', 'abc', reentrant))"),
              "");
    press(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(logged(), "r end abc true");
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->getText(), "next");
    EXPECT_EQ(e.value("platformGUI.getTextFieldOwner()"), "next");
    ASSERT_EQ(e.run("platformGUI.stopTextField()"), "");
    EXPECT_EQ(logged(), "f end next false");
    pump();
}

TEST_F(TextFields, ComponentThatGoesReleasesItsFieldsWithoutCallingBack)
{
    ASSERT_EQ(e.run("platformGUI.showTextField(0, 0, 100, 16, 'one', 'single', cbs) "
                    "platformGUI.showMultiLineTextField(0, 40, 100, 16, 'two', 'multi', cbs)"),
              "");
    e.component.reset();
    pump();
    EXPECT_EQ(logged(), "");
}
} // namespace
