#include "parameters/QelParameterControllerInterface.h"
#include "plugin/gui_channel/LuaGUIListener.h"
#include "plugin/gui_channel/QelSimpleGUICommunication.h"
#include "plugin/lua/lib_controller.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The GUI's host parameters: two plain values; a sync reports every one to the listener.
class GuiParameters : public QelParameterControllerInterface
{
public:
    void SetParameter(int index, float plainValue) override
    {
        calls.push_back("set " + std::to_string(index) + " " + std::to_string(plainValue));
        if (index >= 0 && index < 2)
            values[index] = plainValue;
    }
    float GetParameter(int index) override { return index >= 0 && index < 2 ? values[index] : -1; }
    void BeginParameterChange(int index) override
    {
        calls.push_back("begin " + std::to_string(index));
    }
    void EndParameterChange(int index) override { calls.push_back("end " + std::to_string(index)); }
    void SyncParameters() override
    {
        for (int i = 0; i < 2; ++i)
            getListener()->parameterChanged(i, values[i]);
    }

    float values[2] = {0.25f, 0.75f};
    std::vector<std::string> calls;
};

class ControllerLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(
            lua.run("inits, changes, received = 0, {}, {}\n"
                    "callbacks = {\n"
                    "  initParameters = function() inits = inits + 1 end,\n"
                    "  parameterChanged = function(i, v) changes[#changes + 1] = i .. '=' .. v\n"
                    "    if i == 1 then error('dropped') end end,\n"
                    "  dispatchGUIMessage = function(m) received[#received + 1] = m end }"),
            "");
        parameters.setListener(&listener);
        guiEnd.setMessageListener(&listener);
        installGUIController(lua.get(), nullptr, &parameters, &guiEnd);
    }
    void TearDown() override { uninstallGUIController(lua.get(), nullptr, &parameters); }

    LuaTestState lua;
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synthEnd{rings};
    QelSimpleGUICommunicationForGUI guiEnd{rings};
    GuiParameters parameters;
    LuaGUIListener listener{lua.get(), nullptr};
};
} // namespace

TEST_F(ControllerLibrary, InstallingCallsInitParameters)
{
    EXPECT_EQ(lua.eval("inits"), "1");
    EXPECT_EQ(lua.eval("type(controller.setParameter), type(controller.checkForIncomingMessages)"),
              "function,function");
}

TEST_F(ControllerLibrary, ParametersCountFromOneWithExactArgumentCounts)
{
    ASSERT_EQ(lua.run("controller.setParameter(2, 0.5)\n"
                      "controller.setParameter(0, 0.125)\n"
                      "controller.setParameter(2, 0.9, 'three arguments')\n"
                      "controller.setParameter(2)\n"
                      "controller.beginParameterChange(2) controller.endParameterChange(2)\n"
                      "controller.beginParameterChange() controller.endParameterChange(1, 2)"),
              "");
    EXPECT_EQ(parameters.calls,
              (std::vector<std::string>{"set 1 0.500000", "set 0 0.125000", "begin 1", "end 1"}));
    EXPECT_EQ(lua.eval("controller.getParameter(2), controller.getParameter(0), "
                       "controller.getParameter(1, 2), controller.getParameter('x')"),
              "0.5,0.125,0,0.125");
}

TEST_F(ControllerLibrary, SyncReportsEveryParameterAndDropsScriptErrors)
{
    ASSERT_EQ(lua.run("controller.syncParameters()"), "");
    EXPECT_EQ(lua.eval("#changes, changes[1], changes[2]"), "2,1=0.25,2=0.75");
}

TEST_F(ControllerLibrary, MessagesBothWays)
{
    ASSERT_EQ(lua.run("controller.send('to the synth') controller.send('') "
                      "controller.send('a', 'b')"),
              "");
    struct Inbox final : QelGUIMessageListener
    {
        void onMessage(const char *data, size_t length) override { got.emplace_back(data, length); }
        std::vector<std::string> got;
    } inbox;
    synthEnd.setMessageListener(&inbox);
    synthEnd.receive();
    EXPECT_EQ(inbox.got, std::vector<std::string>{"to the synth"});

    synthEnd.send("first", 5);
    synthEnd.send("second", 6);
    EXPECT_EQ(lua.eval("#received"), "0"); // only when the script asks
    ASSERT_EQ(lua.run("controller.checkForIncomingMessages()"), "");
    EXPECT_EQ(lua.eval("#received, received[1], received[2]"), "2,first,second");
    listener.onMessage("", 0);
    listener.onMessage(nullptr, 3);
    EXPECT_EQ(lua.eval("#received"), "2");
}

TEST_F(ControllerLibrary, OnlyTheInstalledControllerIsUsed)
{
    // A pointer a script puts under the key is not a controller.
    ASSERT_EQ(
        lua.run(
            "local r = debug.getregistry()\n"
            "r.QelParameterControllerInterfaceInstance = r.QelGUICommunicationInterfaceInstance\n"
            "controller.setParameter(1, 0.5)"),
        "");
    EXPECT_TRUE(parameters.calls.empty());
    installGUIController(lua.get(), nullptr, &parameters, &guiEnd);
    uninstallGUIController(lua.get(), nullptr, &parameters);
    ASSERT_EQ(lua.run("controller.setParameter(1, 0.5) controller.send('late')"), "");
    EXPECT_TRUE(parameters.calls.empty());
    EXPECT_EQ(lua.eval("controller.getParameter(1)"), "0");
}
