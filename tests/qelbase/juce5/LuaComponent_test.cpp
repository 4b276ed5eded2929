// The scripted component on a real Lua state, driven by JUCE events on the test's own thread.
#include "plugin/lua/LuaCalls.h"
#include "qelbase/juce5/LuaComponent.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char *const recorder = R"(
calls = {}
local function record(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    calls[#calls + 1] = table.concat(parts, ' ')
end
callbacks = {}
function callbacks.onMouseDown(x, y, button, clicks, shift) record('down', x, y, button, clicks, shift) end
function callbacks.onMouseUp(x, y, button) record('up', button) end
function callbacks.onKeyPressed(text, name, shift) record('key', text, name, shift) return true end
ticks = 0
function callbacks.onTimer() ticks = ticks + 1 end
)";

class Component : public testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override
    {
        component.reset();
        lua_close(L);
    }

    void make(const char *script, int width = 300, int height = 200)
    {
        component = std::make_unique<qel::LuaComponent>("", "", script, width, height, L, nullptr);
    }
    std::string global(const char *expression)
    {
        const LuaCallResult r =
            runLuaChunk(L, nullptr, (std::string("return ") + expression).c_str());
        return r.values.empty()                       ? ""
               : r.values[0].kind == LuaValue::Number ? std::to_string((int)r.values[0].number)
                                                      : r.values[0].text;
    }
    void press(const juce::ModifierKeys &buttons, int clicks = 1)
    {
        juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e(source, {10, 20}, buttons, 0, 0, 0, 0, 0, component.get(),
                                 component.get(), juce::Time::getCurrentTime(), {10, 20},
                                 juce::Time::getCurrentTime(), clicks, false);
        component->mouseDown(e);
        component->mouseUp(e);
    }

    juce::ScopedJuceInitialiser_GUI runtime;
    lua_State *L = nullptr;
    std::unique_ptr<qel::LuaComponent> component;
};

TEST_F(Component, LateTicksMakeUpAtMostThreeMissedIntervals)
{
    make(recorder);
    ASSERT_EQ(runLuaString(L, "platformGUI.setTimerInterval(0.05)", 0, true), true);
    const double start = component->getLastTimerTime();
    component->timerTick(start + 180);
    EXPECT_EQ(global("ticks"), "3");
    EXPECT_DOUBLE_EQ(component->getTimerCarry(), 30);
    // The carried lateness brings the next call forward: due 20 ms after the last tick.
    component->timerTick(component->getLastTimerTime() + 19);
    EXPECT_EQ(global("ticks"), "3");
    component->timerTick(component->getLastTimerTime() + 1000);
    EXPECT_EQ(global("ticks"), "7");
    // A negative interval or a text that is no number stops the calls.
    for (const char *stop : {"'soon'", "-1", "'x'"})
    {
        ASSERT_TRUE(runLuaString(L, "platformGUI.setTimerInterval(0.05)", 0, true));
        component->timerTick(component->getLastTimerTime() + 60);
        const std::string before = global("ticks");
        ASSERT_TRUE(runLuaString(
            L, (std::string("platformGUI.setTimerInterval(") + stop + ")").c_str(), 0, true));
        component->timerTick(component->getLastTimerTime() + 1000);
        EXPECT_EQ(global("ticks"), before) << stop;
    }
}

TEST_F(Component, MouseButtonsReachTheScriptAsItNumbersThem)
{
    make(recorder);
    press(juce::ModifierKeys::rightButtonModifier);
    press(juce::ModifierKeys::middleButtonModifier);
    press(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, 2);
    EXPECT_EQ(global("table.concat(calls, ', ')"),
              "down 10 20 2 1 false, up 2, down 10 20 1 2 true, up 1");
}

TEST_F(Component, KeysReachTheScriptByName)
{
    make(recorder);
    const struct
    {
        juce::KeyPress key;
        const char *recorded;
    } cases[] = {
        {juce::KeyPress('A', juce::ModifierKeys::shiftModifier, 'A'), "key A A true"},
        {juce::KeyPress(juce::KeyPress::deleteKey), "key nil delete false"},
        {juce::KeyPress(juce::KeyPress::F13Key), "key nil F13 false"},
        {juce::KeyPress(juce::KeyPress::numberPadEquals), "key nil numberPadEquals false"},
        {juce::KeyPress(0x10000123), "key nil nil false"},
    };
    for (const auto &c : cases)
    {
        EXPECT_TRUE(component->keyPressed(c.key));
        EXPECT_EQ(global("calls[#calls]"), c.recorded);
    }
}

TEST_F(Component, ScriptErrorsArePrintedAndTheStackKept)
{
    make("callbacks = { onPaint = function() error('no paint', 0) end,"
         " onMouseDown = function() error('no press', 0) end,"
         " onFocusGained = function() error('silent', 0) end }");
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    testing::internal::CaptureStdout();
    component->paint(g);
    press(juce::ModifierKeys::leftButtonModifier);
    component->focusGained(juce::Component::focusChangedDirectly);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no paint\nno press\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Component, PaintRunsTheScriptsListOnItsClip)
{
    make("callbacks = { onPaint = function(x, y, w, h)"
         " return { n = 9, 250, x, y, w, h, 0, 255, 0, 255 } end }",
         20, 20);
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(image);
    g.reduceClipRegion(5, 5, 10, 10);
    component->paint(g);
    EXPECT_EQ(image.getPixelAt(7, 7).getARGB(), 0xFF00FF00u);
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0);
}

TEST_F(Component, FirstPaintsTickRunsAfterThePaintSoNoDialogLoopRunsInsideIt)
{
    make(recorder, 20, 20);
    component->stopTimer(); // only the first paint's tick is looked at
    ASSERT_TRUE(runLuaString(L, "platformGUI.setTimerInterval(0.001)", 0, true));
    juce::Thread::sleep(5);
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(image);
    component->paint(g);
    EXPECT_EQ(global("ticks"), "0");
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    const std::string ticked = global("ticks"); // one tick: up to four calls
    EXPECT_NE(ticked, "0");
    juce::Thread::sleep(5);
    component->paint(g); // later paints bring no tick
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(global("ticks"), ticked);
}

void dense(int *x, int *y)
{
    *x = *y = 192;
}

TEST_F(Component, DenseScreenHalvesTheSizeAtScaleTwo)
{
    const qel::DensityQuery previous = qel::setDisplayDensityQuery(dense);
    make("", 1200, 800);
    qel::setDisplayDensityQuery(previous);
    EXPECT_EQ(component->getWidth(), 600);
    EXPECT_EQ(component->getHeight(), 400);
    EXPECT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 2.0f);
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
}

TEST_F(Component, ZeroSizeAsksTheScriptForItsDefault)
{
    make("callbacks = { getDefaultWindowSize = function() return 320, 0 end }", 0, 150);
    EXPECT_EQ(component->getWidth(), 320);
    EXPECT_EQ(component->getHeight(), 150);
}

TEST_F(Component, OnlyAComponentWithItsOwnStateTellsTheScriptItCloses)
{
    const char *script = "callbacks = { willClose = function() error('closing', 0) end }";
    testing::internal::CaptureStdout();
    make(script);
    component.reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    auto dialog = std::make_unique<qel::LuaComponent>("", "", script, 100, 100, nullptr, nullptr);
    ASSERT_NE(dialog->getLuaState(), L);
    dialog.reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error calling callbacks.willClose: closing");
}

TEST_F(Component, FunctionsOfAStateWithoutComponentRaise)
{
    make("");
    component.reset();
    const LuaCallResult r = runLuaChunk(L, nullptr, "return pcall(platformGUI.redraw)");
    ASSERT_EQ(r.values.size(), 2u);
    EXPECT_EQ(r.values[1].text, "No GUI is associated to this Lua state.");
}
} // namespace
