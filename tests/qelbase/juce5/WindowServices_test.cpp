// The window, mouse and shell services of platformGUI on a real component and Lua state.
#include "plugin/lua/LuaCalls.h"
#include "qelbase/juce5/LuaComponent.h"
#include "qelbase/juce5/ModalDialogs.h"
#include "qelbase/juce5/WindowServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class WindowServices : public testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override
    {
        window.reset();
        component.reset();
        lua_close(L);
    }

    void make(const char *script, int width = 300, int height = 200)
    {
        component = std::make_unique<qel::LuaComponent>("", "", script, width, height, L, nullptr);
    }
    // The component inside a dialog window at (100, 100).
    void makeDialog(const char *script)
    {
        make(script);
        window = std::make_unique<qel::TempDialogWindow>();
        // Off the desktop the window follows the test's own mouse events, not the real pointer.
        window->removeFromDesktop();
        window->setContentNonOwned(component.get(), true);
        window->setTopLeftPosition(100, 100);
    }
    // The values the chunk returns, as texts ("nil" for none).
    std::vector<std::string> run(const char *chunk)
    {
        const LuaCallResult r = runLuaChunk(L, nullptr, chunk);
        std::vector<std::string> texts;
        for (const LuaValue &v : r.values)
            texts.push_back(v.kind == LuaValue::Number    ? std::to_string((long long)v.number)
                            : v.kind == LuaValue::Boolean ? (v.boolean ? "true" : "false")
                            : v.kind == LuaValue::Other   ? "nil"
                                                          : v.text);
        return texts;
    }
    juce::MouseEvent event(juce::Point<int> at)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                                juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0,
                                component.get(), component.get(), juce::Time::getCurrentTime(),
                                at.toFloat(), juce::Time::getCurrentTime(), 1, false);
    }

    juce::ScopedJuceInitialiser_GUI runtime;
    lua_State *L = nullptr;
    std::unique_ptr<qel::LuaComponent> component;
    std::unique_ptr<qel::TempDialogWindow> window;
};

std::optional<std::string> chooseBelowStart(const std::string &title, const std::string &start,
                                            const std::string &wildcard)
{
    if (start == "cancel")
        return std::nullopt;
    return start + "/chosen.mid|" + title + "|" + wildcard;
}

std::string dragged;
void recordDrag(const std::string &path)
{
    dragged = path;
}

TEST_F(WindowServices, TheLibraryHoldsItsFiftyNineNamesInOrder)
{
    const std::vector<std::string> expected = {"redraw",
                                               "loadPNGFile",
                                               "loadPNGString",
                                               "savePNGFile",
                                               "getCachedBitmap",
                                               "addCachedBitmap",
                                               "cropBitmap",
                                               "createBitmap",
                                               "renderGCOnBitmap",
                                               "renderGCOnBluredBitmap",
                                               "setTextFieldFont",
                                               "setTextFieldOrigin",
                                               "moveTextFieldCaret",
                                               "setTextFieldCaretPosition",
                                               "showTextField",
                                               "getTextFieldOwner",
                                               "stopTextField",
                                               "cancelTextField",
                                               "setTextFieldColors",
                                               "selectAllTextField",
                                               "saveTextFieldEditState",
                                               "restoreTextFieldEditState",
                                               "setTextFieldReadOnly",
                                               "getTextFieldText",
                                               "moveTextField",
                                               "setMultiLineTextFieldFont",
                                               "setMultiLineTextFieldOrigin",
                                               "moveMultiLineTextFieldCaret",
                                               "setMultiLineTextFieldCaretPosition",
                                               "showMultiLineTextField",
                                               "getMultiLineTextFieldOwner",
                                               "stopMultiLineTextField",
                                               "cancelMultiLineTextField",
                                               "setMultiLineTextFieldColors",
                                               "selectAllMultiLineTextField",
                                               "saveMultiLineTextFieldEditState",
                                               "restoreMultiLineTextFieldEditState",
                                               "setMultiLineTextFieldReadOnly",
                                               "getMultiLineTextFieldText",
                                               "moveMultiLineTextField",
                                               "setMultiLineTextFieldScrollPosition",
                                               "setTimerInterval",
                                               "isDebugBuild",
                                               "setWindowSize",
                                               "getWindowSize",
                                               "showModalDialog",
                                               "closeModalDialog",
                                               "startDraggingWindow",
                                               "measureText",
                                               "createFont",
                                               "enableUnboundedMouseDrag",
                                               "offsetMouseWarp",
                                               "isUnboundedMouseDragEnabled",
                                               "forceOnTop",
                                               "setMouseCursor",
                                               "dragFile",
                                               "showFileOpenDialog",
                                               "hasHighDPIScreen",
                                               "enableHighDPIMode"};
    EXPECT_EQ(qel::platformGUIFunctionNames(), expected);
    make("");
    for (const std::string &name : expected)
        EXPECT_EQ(run(("return type(platformGUI." + name + ")").c_str()),
                  std::vector<std::string>{"function"})
            << name;
}

TEST_F(WindowServices, WithoutAComponentOnlyTheShellServicesWork)
{
    make("");
    component.reset();
    for (const char *name :
         {"setWindowSize", "getWindowSize", "startDraggingWindow", "enableUnboundedMouseDrag",
          "offsetMouseWarp", "isUnboundedMouseDragEnabled", "forceOnTop", "setMouseCursor",
          "hasHighDPIScreen", "enableHighDPIMode"})
        EXPECT_EQ(run((std::string("return pcall(platformGUI.") + name + ", 'x', 'y')").c_str()),
                  (std::vector<std::string>{"false", "No GUI is associated to this Lua state."}))
            << name;
    const qel::FileOpenChooser chooser = qel::setFileOpenChooser(chooseBelowStart);
    const qel::ExternalFileDragger dragger = qel::setExternalFileDragger(recordDrag);
    EXPECT_EQ(run("return platformGUI.isDebugBuild()"), std::vector<std::string>{"false"});
    EXPECT_EQ(run("return platformGUI.showFileOpenDialog('/songs')"),
              std::vector<std::string>{"/songs/chosen.mid|Open MIDI File...|*.mid"});
    EXPECT_EQ(run("return select('#', platformGUI.showFileOpenDialog('cancel'))"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(run("return select('#', platformGUI.dragFile('/songs/a.mid'))"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(dragged, "/songs/a.mid");
    qel::setFileOpenChooser(chooser);
    qel::setExternalFileDragger(dragger);
}

TEST_F(WindowServices, RedrawRepaintsTheRectangleOfFourArgumentsElseTheWholeComponent)
{
    struct Case
    {
        const char *arguments;
        const char *painted; // the clip the next paint hands the script
    };
    const Case cases[] = {
        {"0.5, 0.5, 10, 10", "0,0,11,11"},
        {"5.7, 2.5, 2, 3", "5,2,3,4"},
        {"1, 2, 3", "0,0,300,200"},
        {"", "0,0,300,200"},
    };
    make(R"(
callbacks = {}
painted = {}
function callbacks.onPaint(x, y, w, h)
    painted[#painted + 1] = x .. ',' .. y .. ',' .. w .. ',' .. h
    return { n = 0 }
end
)");
    component->addToDesktop(0);
    component->setVisible(true);
    // Paints until the count of paints reaches `count` or the patience ends.
    auto paintsReach = [this](int count)
    {
        for (int waited = 0; waited < 10000; waited += 20)
        {
            if (std::stoi(run("return #painted").at(0)) >= count)
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        }
        return false;
    };
    ASSERT_TRUE(paintsReach(1)) << "the component never painted";
    // The window's first exposures may come in several paints: wait until they stop.
    for (int round = 0; round < 30; ++round)
    {
        const std::string before = run("return #painted").at(0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        if (run("return #painted").at(0) == before)
            break;
    }
    const std::vector<std::string> whole{"0,0,300,200"};
    for (const Case &c : cases)
    {
        // On a loaded machine the new window's exposure can still land after the pause above and
        // paint it whole: a whole paint where a part was asked sends the case round again.
        std::vector<std::string> painted;
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            run("painted = {}");
            ASSERT_TRUE(runLuaString(
                L, (std::string("platformGUI.redraw(") + c.arguments + ")").c_str(), 0, true));
            ASSERT_TRUE(paintsReach(1)) << c.arguments;
            painted = run("return painted[1]");
            if (painted != whole)
                break;
        }
        EXPECT_EQ(painted, std::vector<std::string>{c.painted}) << c.arguments;
    }
}

TEST_F(WindowServices, OffsetMouseWarpMovesASetTargetAndStopsAtZero)
{
    struct Case
    {
        juce::Point<int> target;
        const char *call;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        {{20, 30}, "platformGUI.offsetMouseWarp(-50, 0)", {0, 30}},
        {{20, 30}, "platformGUI.offsetMouseWarp(5, 7)", {25, 37}},
        {{-1, -1}, "platformGUI.offsetMouseWarp(5, 7)", {-1, -1}},
        {{20, -1}, "platformGUI.offsetMouseWarp(5, 7)", {20, -1}},
        {{2147483000, 0}, "platformGUI.offsetMouseWarp(1e12, -1e12)", {2147483647, 0}},
    };
    make("");
    for (const Case &c : cases)
    {
        component->setWarpTarget(c.target);
        ASSERT_TRUE(runLuaString(L, c.call, 0, true)) << c.call;
        EXPECT_EQ(component->getWarpTarget(), c.expected) << c.call;
    }
    EXPECT_EQ(run("return (pcall(platformGUI.offsetMouseWarp, 'x', 1))"),
              std::vector<std::string>{"false"});
}

TEST_F(WindowServices, AnUnboundedDragHidesCursorChangesAndWarpsBackAtTheNextTick)
{
    make(R"(
callbacks = {}
function callbacks.onMouseDown() platformGUI.enableUnboundedMouseDrag() end
function callbacks.onMouseDrag()
    during = platformGUI.isUnboundedMouseDragEnabled()
    platformGUI.setMouseCursor('bogus')
end
)");
    EXPECT_EQ(run("return platformGUI.isUnboundedMouseDragEnabled()"),
              std::vector<std::string>{"false"});
    EXPECT_EQ(run("return (pcall(platformGUI.enableUnboundedMouseDrag))"),
              std::vector<std::string>{"true"});
    EXPECT_EQ(component->getWarpTarget(), juce::Point<int>(-1, -1));
    const juce::MouseEvent down = event({40, 50});
    component->mouseDown(down);
    EXPECT_EQ(component->getWarpTarget(), juce::Point<int>(40, 50));
    const juce::MouseEvent drag(down.source, {90, 70}, down.mods, 0, 0, 0, 0, 0, component.get(),
                                component.get(), juce::Time::getCurrentTime(), {40, 50},
                                down.eventTime, 1, true);
    testing::internal::CaptureStdout();
    component->mouseDrag(drag);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(run("return during"), std::vector<std::string>{"true"});
    component->mouseUp(drag);
    EXPECT_EQ(run("return platformGUI.isUnboundedMouseDragEnabled()"),
              std::vector<std::string>{"false"});
    // JUCE ends the unbounded movement itself at a real button release.
    down.source.enableUnboundedMouseMovement(false);
    juce::Desktop::setMousePosition({5, 5});
    component->timerTick(juce::Time::getMillisecondCounterHiRes());
    EXPECT_EQ(juce::Desktop::getMousePosition(),
              component->getScreenPosition() + juce::Point<int>(40, 50));
    EXPECT_EQ(component->getWarpTarget(), juce::Point<int>(-1, -1));
}

TEST_F(WindowServices, SetMouseCursorKnowsItsNames)
{
    make("");
    EXPECT_EQ(run("return pcall(platformGUI.setMouseCursor, 'finger')"),
              std::vector<std::string>{"true"});
    const std::vector<std::string> r = run("return pcall(platformGUI.setMouseCursor, 'bogus')");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NE(r[1].find("bad argument #1"), std::string::npos) << r[1];
    EXPECT_NE(r[1].find("invalid option 'bogus'"), std::string::npos) << r[1];
}

TEST_F(WindowServices, SetWindowSizeInTheEditorDoesNothingWhateverItGets)
{
    make("callbacks = { windowSizeChanged = function() error('called') end }");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("return pcall(platformGUI.setWindowSize, 'wide', {})"),
              std::vector<std::string>{"true"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(run("return platformGUI.getWindowSize()"), (std::vector<std::string>{"300", "200"}));
}

const char *const resizingDialog = R"(
callbacks = {}
function callbacks.windowSizeChanged(w, h) told = w .. 'x' .. h end
)";

TEST_F(WindowServices, SetWindowSizeInADialogKeepsItCentredAndTheBackgroundUnlessGiven)
{
    makeDialog(resizingDialog);
    const juce::Point<int> centre = window->getBounds().getCentre();
    const juce::Colour background = window->getBackgroundColour();
    ASSERT_TRUE(runLuaString(L, "platformGUI.setWindowSize(400, 300, 10, 20, 30, -1)", 0, true));
    EXPECT_EQ(run("return told"), std::vector<std::string>{"400x300"});
    EXPECT_EQ(component->getWidth(), 400);
    EXPECT_EQ(component->getHeight(), 300);
    EXPECT_LE(std::abs(window->getBounds().getCentre().x - centre.x), 1);
    EXPECT_LE(std::abs(window->getBounds().getCentre().y - centre.y), 1);
    EXPECT_EQ(window->getBackgroundColour(), background);
    ASSERT_TRUE(runLuaString(L, "platformGUI.setWindowSize(300, 200, 10, 20, 30, 255)", 0, true));
    EXPECT_EQ(window->getBackgroundColour(), juce::Colour(10, 20, 30));
}

TEST_F(WindowServices, SetWindowSizeKeepsTheDialogInsideTheDisplay)
{
    makeDialog(resizingDialog);
    const juce::Rectangle<int> area =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    window->setTopLeftPosition(area.getRight() - 50, area.getBottom() - 50);
    ASSERT_TRUE(runLuaString(L, "platformGUI.setWindowSize(200, 100)", 0, true));
    EXPECT_TRUE(area.contains(window->getBounds())) << window->getBounds().toString();
    // Sizes beyond any screen, or no finite number, stay within the int range and at least 1.
    ASSERT_TRUE(runLuaString(L, "platformGUI.setWindowSize(0/0, -1e300)", 0, true));
    EXPECT_EQ(run("return told"), std::vector<std::string>{"1x1"});
}

TEST_F(WindowServices, AFailingWindowSizeChangedKeepsTheSize)
{
    makeDialog("callbacks = { windowSizeChanged = function() error('no room', 0) end }");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(runLuaString(L, "platformGUI.setWindowSize(400, 300)", 0, true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error calling windowSizeChanged: no room");
    EXPECT_EQ(component->getWidth(), 300);
    makeDialog("callbacks = {}");
    ASSERT_TRUE(runLuaString(L, "platformGUI.setWindowSize(400, 300)", 0, true));
    EXPECT_EQ(component->getWidth(), 300);
}

TEST_F(WindowServices, StartDraggingWindowMovesTheDialogWithTheMouse)
{
    makeDialog("callbacks = { onMouseDown = function() platformGUI.startDraggingWindow() end,"
               " onMouseDrag = function() dragged = true end }");
    const juce::Point<int> start = window->getPosition();
    const juce::MouseEvent down = event({40, 50});
    component->mouseDown(down);
    const juce::MouseEvent drag(down.source, {70, 60}, down.mods, 0, 0, 0, 0, 0, component.get(),
                                component.get(), juce::Time::getCurrentTime(), {40, 50},
                                down.eventTime, 1, true);
    component->mouseDrag(drag);
    component->mouseUp(drag);
    EXPECT_EQ(window->getPosition(), start + juce::Point<int>(30, 10));
    EXPECT_EQ(run("return dragged"), std::vector<std::string>{"nil"});
}
} // namespace
