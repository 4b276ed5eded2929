// The script editor: CodeEditor.ShowModal from a script, driven while its window is open, and the
// editor component's layout and colours.
#include "plugin/lua/LuaCalls.h"
#include "qelbase/juce5/CodeEditor.h"
#include "qelbase/juce5/LuaComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Acts once on the code editor's window as soon as it is open; a watchdog ends a window that
// would otherwise stay open.
class Driver : public juce::Timer
{
public:
    // Ticks come every 20 ms from the message loop, so they only arrive while ShowModal keeps that
    // loop running. The timer starts in the body, once the action and the deadline are in place.
    explicit Driver(std::function<void(juce::DialogWindow &, QELCodeEditorComponent &)> work)
        : action(std::move(work))
    {
        startTimer(20);
    }
    ~Driver() override { stopTimer(); }
    void timerCallback() override
    {
        // The deadline is tested before anything else, so it also ends a window on which the
        // action already ran but which did not close.
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            stopTimer();
            timedOut = true;
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            return;
        }
        auto *window =
            dynamic_cast<juce::DialogWindow *>(juce::Component::getCurrentlyModalComponent());
        auto *content = window
                            ? dynamic_cast<QELCodeEditorComponent *>(window->getContentComponent())
                            : nullptr;
        // A null window leaves content null as well, so the first test keeps getPeer() from being
        // called through a null pointer. Ticks that come before the window is on the desktop just
        // wait for the next one.
        if (content == nullptr || window->getPeer() == nullptr || done)
            return;
        // Set before the action runs, so no later tick acts a second time. The title is read here
        // too, because the action may close the window.
        done = true;
        title = window->getName().toStdString();
        action(*window, *content);
    }

    std::function<void(juce::DialogWindow &, QELCodeEditorComponent &)> action;
    // Counted in milliseconds from the construction of the driver, not from the opening of a
    // window: 30 seconds shared by all the calls made while it lives.
    double deadline = juce::Time::getMillisecondCounterHiRes() + 30000;
    bool done = false, timedOut = false;
    std::string title;
};

class CodeEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        // The chunks of showModal need pcall and tostring from the standard libraries.
        luaL_openlibs(L);
        component = std::make_unique<qel::LuaComponent>("", "", "", 300, 200, L, nullptr);
    }
    void TearDown() override
    {
        // The component was given L, so it goes before the state is closed. Left to the fixture's
        // destructor it would outlive the state.
        component.reset();
        lua_close(L);
    }
    // What ShowModal returns for the arguments, as a text; an error's message after "error: ".
    std::string showModal(const std::string &arguments)
    {
        // With the argument 'abc' the call reads pcall(CodeEditor.ShowModal, 'abc'). With no
        // arguments the comma is left out too, so that ShowModal gets no value rather than a
        // syntax error.
        const std::string chunk = "local ok, r = pcall(CodeEditor.ShowModal" +
                                  (arguments.empty() ? "" : ", " + arguments) +
                                  ") if ok then return r end return 'error: ' .. tostring(r)";
        const LuaCallResult r = runLuaChunk(L, nullptr, chunk.c_str());
        return r.failed || r.values.empty() ? "(failed)" : r.values[0].text;
    }

    // Declared first, hence destroyed last: JUCE is running for the whole life of the component.
    juce::ScopedJuceInitialiser_GUI runtime;
    lua_State *L = nullptr;
    std::unique_ptr<qel::LuaComponent> component;
};

// Escape as the window gets it when no part of it has the focus.
void escape(juce::DialogWindow &window)
{
    // Called through the base class, the virtual call still reaches the window's own handling of
    // the key.
    static_cast<juce::Component &>(window).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
}

// Only Save may hand back the edited text; the other three ways to close give back the text that
// was passed in.
TEST_F(CodeEditor, ShowModalReturnsTheSavedTextOrTheOriginal)
{
    enum Edit
    {
        none,
        dAtTheEnd,
        tabAtTheStart
    };
    enum Close
    {
        save,
        cancel,
        escapeKey,
        closeButton
    };
    struct Case
    {
        Edit edit;
        Close close;
        const char *expected;
    };
    // The tab appears as two spaces, in line with the tab size of 2 and the spaces-for-tabs
    // setting checked further down.
    const Case cases[] = {
        {none, escapeKey, "abc"},   {dAtTheEnd, save, "abcd"},     {tabAtTheStart, save, "  abc"},
        {dAtTheEnd, cancel, "abc"}, {dAtTheEnd, escapeKey, "abc"}, {dAtTheEnd, closeButton, "abc"},
    };
    for (const Case &c : cases)
    {
        // A new driver for each case, since one acts only once. It dies at the end of the pass, so
        // the captured reference to c stays valid.
        Driver driver(
            [&c](juce::DialogWindow &window, QELCodeEditorComponent &content)
            {
                juce::CodeEditorComponent &editor = content.getEditor();
                if (c.edit == dAtTheEnd)
                {
                    // The caret is placed explicitly, so the result does not depend on where the
                    // editor puts it at first; false means that nothing gets selected.
                    editor.moveCaretToEnd(false);
                    // The third argument is the character to insert; the key code alone would type
                    // nothing.
                    editor.keyPressed(juce::KeyPress('d', 0, 'd'));
                }
                else if (c.edit == tabAtTheStart)
                {
                    editor.moveCaretToTop(false);
                    editor.keyPressed(juce::KeyPress(juce::KeyPress::tabKey));
                }
                // triggerClick only posts the click. The button acts after this callback has
                // returned, when the modal loop handles the message.
                if (c.close == save)
                    content.getSaveButton().triggerClick();
                else if (c.close == cancel)
                    content.getCancelButton().triggerClick();
                else if (c.close == escapeKey)
                    escape(window);
                else
                    window.closeButtonPressed();
            });
        // The enumerators as numbers: "1 0" is dAtTheEnd closed by save.
        const std::string name = std::to_string(c.edit) + " " + std::to_string(c.close);
        EXPECT_EQ(showModal("'abc'"), c.expected) << name;
        // A window ended by the watchdog could also return "abc", so the text alone would not show
        // that cancel or escape had worked.
        EXPECT_FALSE(driver.timedOut) << name;
        EXPECT_EQ(driver.title, "CodeEditor") << name;
    }
}

TEST_F(CodeEditor, ShowModalTakesATextOrANumber)
{
    // One driver serves the three calls because only the first is expected to open a window; the
    // other two fail on their argument.
    Driver driver([](juce::DialogWindow &w, QELCodeEditorComponent &) { escape(w); });
    EXPECT_EQ(showModal("5"), "5");
    EXPECT_EQ(showModal("{}"),
              "error: bad argument #1 to 'ShowModal' (string expected, got table)");
    EXPECT_EQ(showModal(""),
              "error: bad argument #1 to 'ShowModal' (string expected, got no value)");
}

TEST_F(CodeEditor, TheComponentLaysOutItsEditorAndButtonsAndPaintsTheirColours)
{
    QELCodeEditorComponent content;
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 600, 400));
    content.loadText("abc");
    // At 300 x 200 the margin of 8 leaves the editor 300 - 16 = 284 wide, ending at y = 170. Save
    // ends at 232 + 60 = 292, which is 8 from the right edge, and Cancel ends at 224, which is 8
    // before Save.
    content.setSize(300, 200);
    juce::CodeEditorComponent &editor = content.getEditor();
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(8, 8, 284, 162));
    EXPECT_EQ(content.getSaveButton().getBounds(), juce::Rectangle<int>(232, 175, 60, 20));
    EXPECT_EQ(content.getCancelButton().getBounds(), juce::Rectangle<int>(164, 175, 60, 20));
    EXPECT_EQ(content.getSaveButton().getButtonText(), "Save");
    EXPECT_EQ(content.getCancelButton().getButtonText(), "Cancel");
    // Below the one line of text the editor shows its background; the margin is the panel's.
    const juce::Image shot = content.createComponentSnapshot(content.getLocalBounds());
    EXPECT_EQ(shot.getPixelAt(150, 100).getARGB(), 0xFF444444u);
    EXPECT_EQ(shot.getPixelAt(3, 100).getARGB(), 0xFF303030u);
    EXPECT_EQ(shot.getPixelAt(150, 180).getARGB(), 0xFF303030u);
    EXPECT_EQ(editor.getTabSize(), 2);
    EXPECT_TRUE(editor.areSpacesInsertedForTabs());
}

TEST_F(CodeEditor, TokensTakeTheirColoursByTheTokenisersNames)
{
    const struct
    {
        const char *type;
        juce::uint32 colour;
    } expected[] = {
        {"Error", 0xFFE60000},
        {"Comment", 0xFF72D20C},
        {"Keyword", 0xFFEE6F6F},
        {"Operator", 0xFFC4EB19},
        {"Identifier", 0xFFCFCFCF},
        {"Integer", 0xFF42C8C4},
        {"Float", 0xFF885500},
        {"String", 0xFFBC45DD},
        {"Bracket", 0xFF058202},
        {"Punctuation", 0xFFCFBEFF},
        {"Preprocessor Text", 0xFFF8F631},
    };
    QELCodeEditorComponent content;
    const juce::CodeEditorComponent::ColourScheme tokeniserTypes =
        juce::CPlusPlusCodeTokeniser().getDefaultColourScheme();
    // As many types as the table has rows, so a type added to the tokeniser fails here instead of
    // going unchecked.
    ASSERT_EQ(tokeniserTypes.types.size(), 11);
    for (const auto &e : expected)
    {
        // The editor takes a type's index, so the name is looked up first. A name that is not
        // found leaves -1, and the assertion stops the test before that index is used.
        int index = -1;
        for (int i = 0; i < tokeniserTypes.types.size(); ++i)
            if (tokeniserTypes.types[i].name == e.type)
                index = i;
        ASSERT_GE(index, 0) << e.type;
        EXPECT_EQ(content.getEditor().getColourForTokenType(index).getARGB(), e.colour) << e.type;
    }
}
} // namespace
