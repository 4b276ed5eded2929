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

TEST(GUIObjects, HostKeysReachTheScriptByTheirKeys)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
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
