// GUI objects as the editor makes them, each on its own Lua state, with JUCE's runtime started
// and ended by the objects themselves.
#include "qelbase/juce5/GUIRuntime.h"
#include "qelbase/juce5/QelGUIImp.h"

#include <gtest/gtest.h>

namespace
{
juce::Rectangle<int> screenBounds(QelGUIImp *gui)
{
    juce::Rectangle<int> bounds;
    qel::runOnMessageThread([&] { bounds = gui->component->getScreenBounds(); });
    return bounds;
}

TEST(GUIObjects, ShareOneLookAndFeelAndEndTheRuntimeWithTheLast)
{
    for (int round = 0; round < 2; ++round)
    {
        lua_State *first = luaL_newstate(), *second = luaL_newstate();
        luaL_openlibs(first);
        luaL_openlibs(second);
        QelGUIImp *a = createQelGUIImp("", "", first, nullptr, 100, 100, 1, nullptr);
        QelGUIImp *b = createQelGUIImp("", "", second, nullptr, 100, 100, 1, nullptr);
        ASSERT_NE(qel::sharedLookAndFeel(), nullptr);
        juce::LookAndFeel *looks[2] = {};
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
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << round;
        freeQelGUIImp(b);
        EXPECT_EQ(qel::sharedLookAndFeel(), nullptr) << round;
        EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << round;
        lua_close(first);
        lua_close(second);
    }
}

TEST(GUIObjects, WindowlessGUILargerThanTheDisplaySitsAtTheMargin)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    QelGUIImp *gui = createQelGUIImp("", "", L, nullptr, 3000, 2000, 1, nullptr);
    EXPECT_EQ(screenBounds(gui).getTopLeft(), juce::Point<int>(20, 20));
    freeQelGUIImp(gui);
    lua_close(L);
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
