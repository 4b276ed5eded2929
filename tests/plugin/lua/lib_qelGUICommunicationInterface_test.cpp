/*
 * Sends messages both ways between a controller script and a GUI end that share one pair of rings.
 * The script sends through a global interface table, and what the GUI sends arrives in the
 * script's callbacks.dispatchGUIMessage. Sending only queues a message; it is delivered when the
 * other end calls receive(). The synth end is registered with the Lua state before use and
 * unregistered before its lock goes away.
 */
#include "platform/critical_section.h"
#include "plugin/gui_channel/QelSimpleGUICommunication.h"
#include "plugin/lua/GUICommunicationLua.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Keeps each message as a string of the given length, so zero bytes inside it survive.
class Recorder final : public QelGUIMessageListener
{
public:
    void onMessage(const char *data, size_t length) override
    {
        messages.emplace_back(data, length);
    }
    std::vector<std::string> messages;
};

// The controller's state with the synth end registered, and a GUI end with a recorder.
class ChannelScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lock comes first because registering hands it over; TearDown goes the other way and
        // unregisters before deleting it.
        lock = critical_section_create();
        registerGUICommunication(&synth, lua.get(), lock);
        gui.setMessageListener(&atGui);
        ASSERT_EQ(lua.run("received = {}\n"
                          "callbacks = { dispatchGUIMessage = function(m) "
                          "received[#received + 1] = m end }"),
                  "");
    }
    void TearDown() override
    {
        unregisterGUICommunication(&synth, lua.get());
        critical_section_delete(lock);
    }

    LuaTestState lua;
    t_critical_section *lock = nullptr;
    // Both ends hold a reference to the rings, so these are declared first and destroyed last.
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synth{rings};
    QelSimpleGUICommunicationForGUI gui{rings};
    Recorder atGui;
};
} // namespace

TEST_F(ChannelScript, ScriptSendsStringsAndNumbersTowardTheGui)
{
    // select('#', ...) counts the results, so "0" means that send returns nothing at all, not even
    // nil.
    EXPECT_EQ(lua.eval("select('#', qelGUICommunicationInterface.send('hello\\0world'))"), "0");
    ASSERT_EQ(lua.run("qelGUICommunicationInterface.send(42)\n"
                      "qelGUICommunicationInterface.send(0.5)"),
              "");
    gui.receive();
    // The length 11 is given because a plain literal would end at the zero byte. Numbers arrive as
    // their text.
    EXPECT_EQ(atGui.messages,
              (std::vector<std::string>{std::string("hello\0world", 11), "42", "0.5"}));
}

TEST_F(ChannelScript, AnythingElseSendsNothingAndRaisesNothing)
{
    // send takes exactly one argument: 'a' followed by nil is already two and is dropped, like the
    // empty text.
    for (const char *call : {"send()", "send('')", "send(nil)", "send(true)", "send({})",
                             "send(print)", "send(io.stdout)", "send('a', 'b')", "send('a', nil)"})
        EXPECT_EQ(lua.eval(std::string("select('#', qelGUICommunicationInterface.") + call + ")"),
                  "0")
            << call;
    EXPECT_FALSE(gui.hasPending());
}

TEST_F(ChannelScript, MessagesFromTheGuiReachTheControllerScript)
{
    const std::string binary("x\0y", 3);
    gui.send(binary.data(), binary.size());
    gui.send("second", 6);
    ASSERT_TRUE(synth.hasPending());
    synth.receive();
    // One receive() delivers both waiting messages, in the order they were sent.
    EXPECT_EQ(lua.eval("#received, received[1], received[2]"), "2," + binary + ",second");

    // An erroring or missing callback is dropped; the stack stays as it was.
    ASSERT_EQ(lua.run("callbacks.dispatchGUIMessage = function() error('broken') end"), "");
    gui.send("a", 1);
    synth.receive();
    // With callbacks no longer a table there is nothing to look the function up in, yet the
    // message is still taken from the ring.
    ASSERT_EQ(lua.run("callbacks = 5"), "");
    gui.send("b", 1);
    synth.receive();
    EXPECT_EQ(lua_gettop(lua.get()), 0);
    EXPECT_FALSE(synth.hasPending());
}

TEST_F(ChannelScript, UnregisterForgetsTheEndAndItsListener)
{
    unregisterGUICommunication(&synth, lua.get());
    // Unregistering clears the synth end's listener and both registry entries, so a later send
    // from the script finds no end to use.
    EXPECT_EQ(synth.messageListener(), nullptr);
    EXPECT_EQ(lua.eval("debug.getregistry().QelGUICommunicationInterface, "
                       "debug.getregistry().QelGUIMessageListener"),
              "nil,nil");
    ASSERT_EQ(lua.run("qelGUICommunicationInterface.send('after')"), "");
    EXPECT_FALSE(gui.hasPending());
    gui.send("dropped", 7);
    synth.receive(); // no listener: discarded
    EXPECT_EQ(lua.eval("#received"), "0");
    registerGUICommunication(&synth, lua.get(), lock); // for TearDown
}

TEST_F(ChannelScript, ARewrittenRegistryEntryIsNeverFollowed)
{
    // Puts pointers that belong to no object where the library keeps its own. A send must then
    // reach nothing, so the entry has to be checked before it is used.
    ASSERT_EQ(lua.run("debug.getregistry().QelGUICommunicationInterface = stringToPtr('0x1234')\n"
                      "qelGUICommunicationInterface.send('nowhere')\n"
                      "debug.getregistry().QelGUIMessageListener = stringToPtr('0x5678')"),
              "");
    EXPECT_FALSE(gui.hasPending());
    unregisterGUICommunication(&synth, lua.get()); // does not delete the bogus pointer
    registerGUICommunication(&synth, lua.get(), lock);
}
