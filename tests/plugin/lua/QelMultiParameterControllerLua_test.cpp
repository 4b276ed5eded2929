/*
 * Follows parameter descriptions and values from a Lua script through the controller object into
 * the store, and on to the host link and the listener. Init hands the script a copy of the
 * editor's controller through callbacks.initMultiParameterController and marks the state in a
 * global only once that callback has succeeded. The copy has its own caches but works on the same
 * store and listener. Scripts count parameters from 1 while the store, the host reports and the
 * listener count from 0, so mpc index 1 is record 0.
 */
#include "plugin/lua/QelMultiParameterControllerLua.h"
#include "tests/parameters/RecordingHostLink.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Keeps every notification in order, with the zero-based index and the plain value rather than the
// normalized one.
struct RecordingListener : QelParameterListener
{
    std::vector<std::pair<int, float>> calls;
    void parameterChanged(int index, float plainValue) override
    {
        calls.emplace_back(index, plainValue);
    }
};

// Sized before any controller exists, as the plug-in does.
struct SizedStore : MultiParameterStorageVST
{
    SizedStore(HostParameterLink *host, int count) : MultiParameterStorageVST(host)
    {
        setParameterCount(count);
    }
};

// A state whose script keeps the controller it is handed in the global mpc.
class ControllerLuaTest : public ::testing::Test
{
protected:
    ControllerLuaTest()
    {
        // Set before any test calls init, so that the copy made there takes the listener along.
        editor.setListener(&listener);
        // The script keeps the controller beyond the callback, and handed counts how often it was
        // offered.
        EXPECT_EQ(lua.run("handed = 0\n"
                          "callbacks = callbacks or {}\n"
                          "function callbacks.initMultiParameterController(c)\n"
                          "  handed = handed + 1\n"
                          "  mpc = c\n"
                          "end\n"),
                  "");
    }

    // Not called by the constructor, so a test can replace or remove the callback first.
    void init() { QelMultiParameterControllerLua::Init(lua.get(), editor); }

    // The order of the members matters. The store is built on the host and the editor on the
    // store, and the Lua state comes last so that it is destroyed first, together with the
    // controller copy it holds, while everything the copy refers to still exists.
    RecordingHostLink host;
    SizedStore store{&host, 3};
    QelMultiParameterController editor{&store, true};
    RecordingListener listener;
    LuaTestState lua;
};
} // namespace

TEST_F(ControllerLuaTest, ScriptDescribesSetsAndReadsParameters)
{
    init();
    ASSERT_EQ(lua.eval("handed, type(mpc), tostring(QelMultiParameterController ~= nil)"),
              "1,userdata,true");
    // The third description checks conversions: a string as index, a number as name and a string
    // as minimum are all accepted.
    ASSERT_EQ(
        lua.run("mpc:SetParameterInfo(1, { name = 'Cutoff', min = 20, max = 20000,\n"
                "  mid = 1000, canAutomate = true, formatter = 'hertz' })\n"
                "mpc:SetParameterInfo(2, { name = 'Wave', index = { 'a', 'b', 'c' },\n"
                "  formatterIndex = { 'Saw', 'Square', 'Pulse', 4 } })\n"
                "mpc:SetParameterInfo('3', { name = 42, min = '-1', formatterFactor = 2 })\n"),
        "");
    {
        // The readers end with this block, before the script works on the parameters again.
        const ParameterInfoReader cutoff = store.record(0);
        EXPECT_EQ(cutoff->name, "Cutoff");
        // The given middle of 1000 is far from the arithmetic one, 10010, so the range is curved.
        EXPECT_EQ(cutoff->curved, 1.0f);
        EXPECT_TRUE(cutoff->canAutomate);
        EXPECT_EQ(cutoff->version, 1u);
        const ParameterInfoReader wave = store.record(1);
        EXPECT_TRUE(wave->stepped);
        // The four entries of formatterIndex, not the three of index, give the range 1 to 4, with
        // its middle at (1 + 4) / 2 = 2.5.
        EXPECT_EQ(wave->displayMinimum, 1.0f);
        EXPECT_EQ(wave->displayMaximum, 4.0f);
        EXPECT_EQ(wave->displayMiddle, 2.5f);
        EXPECT_FALSE(wave->canAutomate);
        // The number 4 in the list is accepted and kept as the text "4".
        EXPECT_EQ(wave->choiceNames, (std::vector<std::string>{"Saw", "Square", "Pulse", "4"}));
        const ParameterInfoReader third = store.record(2);
        EXPECT_EQ(third->name, "42");
        EXPECT_EQ(third->displayMinimum, -1.0f);
        // No max was given, so it stays 0.
        EXPECT_EQ(third->displayMaximum, 0.0f);
        EXPECT_EQ(third->displayScale, 2.0);
    }

    // The first reads after the descriptions refresh; from then on a value set reads back exactly.
    EXPECT_EQ(lua.eval("mpc:GetParameter(1), mpc:GetParameter(2)"), "20,1");
    EXPECT_EQ(lua.run("mpc:BeginParameterChange(1)\n"
                      "mpc:SetParameter(1, 1000)\n"
                      "mpc:EndParameterChange(1)\n"
                      "mpc:BeginParameterChange(2)\n" // not automatable: no edit report
                      "mpc:SetParameter(2, 3)\n"
                      "mpc:EndParameterChange(2)\n"),
              "");
    // Cutoff gives three reports, begin, value and end. Wave gives only its value, which makes
    // four.
    ASSERT_EQ(host.reports.size(), 4u);
    EXPECT_EQ(host.reports[0].kind, RecordingHostLink::BEGIN_EDIT);
    EXPECT_EQ(host.reports[1].kind, RecordingHostLink::AUTOMATE);
    // 1000 is the described middle of Cutoff, which lies at 0.5 on the normalized scale.
    EXPECT_NEAR(host.reports[1].value, 0.5f, 1e-6f);
    EXPECT_EQ(host.reports[2].kind, RecordingHostLink::END_EDIT);
    // Wave runs from 1 to 4, so 3 becomes (3 - 1) / (4 - 1) = 2/3.
    EXPECT_EQ(host.reports[3],
              (RecordingHostLink::Report{RecordingHostLink::AUTOMATE, 1, 2.0f / 3.0f}));
    // Room for the eight characters that MaxValueLength reports, plus the terminator.
    char text[9];
    store.parameterDisplay(1, text);
    EXPECT_STREQ(text, "Pulse");

    // Indices outside 1 to 3 read as 0 without raising, and 1.9 is cut down to 1.
    EXPECT_EQ(lua.eval("mpc:GetParameter(1), mpc:GetParameter(2), mpc:GetParameter(0), "
                       "mpc:GetParameter(4), mpc:GetParameter(-7), mpc:GetParameter(1.9)"),
              "1000,3,0,0,0,1000");
    // Drops what the script's own writes reported, so that only the host's move is counted.
    listener.calls.clear();
    store.setNormalizedValue(0, 1.0f); // the host moves Cutoff to its end
    // Rounded, because the curve need not return the end of the range to the last digit.
    EXPECT_EQ(lua.eval("math.floor(mpc:GetParameter(1) + 0.5)"), "20000");
    ASSERT_EQ(listener.calls.size(), 1u) << "the copy shares the editor's listener";
    EXPECT_EQ(listener.calls[0].first, 0);

    host.reports.clear();
    EXPECT_EQ(lua.eval("mpc:MaxNameLength(), mpc:MaxValueLength()"), "64,8");
    EXPECT_EQ(lua.run("mpc:SyncParameters(); mpc:NotifyParameterInfoChanged()"), "");
    // The two calls together lead to a single report, and its index of -1 stands for no particular
    // parameter.
    EXPECT_EQ(host.reports, (std::vector<RecordingHostLink::Report>{
                                {RecordingHostLink::UPDATE_DISPLAY, -1, 0.0f}}));
    // Writes outside 1 to 3 are ignored: they neither raise nor reach the host, so the count of
    // reports stays at 1.
    for (const char *outOfRange :
         {"mpc:SetParameter(0, 1)", "mpc:SetParameter(4, 1)", "mpc:BeginParameterChange(0)",
          "mpc:SetParameterInfo(0, { name = 'x' })", "mpc:SetParameterInfo(4, { name = 'x' })"})
        EXPECT_EQ(lua.run(outOfRange), "") << outOfRange;
    EXPECT_EQ(host.reports.size(), 1u);
}

TEST_F(ControllerLuaTest, InitHandsOverOncePerState)
{
    init();
    init();
    EXPECT_EQ(lua.eval("handed, tostring(__qel_multi_parameter_controller_initialized)"), "1,true");
    // The copy has its own caches: the editor's controller never saw the script's write.
    EXPECT_EQ(lua.run("mpc:SetParameter(1, 0.25)"), "");
    // The parameter has no description yet, and the plain value arrives as the normalized one
    // unchanged.
    EXPECT_EQ(store.getNormalizedValue(0), 0.25f);
    EXPECT_EQ(editor.GetParameter(0), 0.25f);
    // Collecting the copy while the store and the editor are still in use must not raise.
    EXPECT_EQ(lua.run("mpc = nil; collectgarbage('collect')"), "");
}

TEST_F(ControllerLuaTest, FailingCallbackIsReportedAndLeavesStateUninitialised)
{
    ASSERT_EQ(lua.run("function callbacks.initMultiParameterController(c)\n"
                      "  error('no parameters today')\n"
                      "end\n"),
              "");
    testing::internal::CaptureStderr();
    init();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        err.rfind("Caught exception calling Lua from QelMultiParameterControllerLua::Init(): ", 0),
        0u)
        << err;
    EXPECT_NE(err.find("no parameters today"), std::string::npos) << err;
    // The mark stays unset after a failure, which is what allows the second init below to try
    // again with a working callback.
    EXPECT_EQ(lua.eval("tostring(__qel_multi_parameter_controller_initialized)"), "nil");

    ASSERT_EQ(lua.run("function callbacks.initMultiParameterController(c) handed = 7 end"), "");
    init();
    EXPECT_EQ(lua.eval("handed, tostring(__qel_multi_parameter_controller_initialized)"), "7,true");
    EXPECT_EQ(lua_gettop(lua.get()), 0);
}

TEST_F(ControllerLuaTest, StateWithoutCallbackReportsInsteadOfFailing)
{
    // Removes the whole table, so the lookup fails before there is any function to call.
    ASSERT_EQ(lua.run("callbacks = nil"), "");
    testing::internal::CaptureStderr();
    init();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("QelMultiParameterControllerLua::Init()"),
              std::string::npos);
    EXPECT_EQ(lua.eval("tostring(__qel_multi_parameter_controller_initialized)"), "nil");
    EXPECT_EQ(lua_gettop(lua.get()), 0);
}

TEST_F(ControllerLuaTest, BadParameterInfoRaisesAndChangesNothing)
{
    init();
    // The expected texts are fragments, searched for anywhere in the message. The call to
    // mpc.GetParameter uses a dot, so the number 5 lands where the controller should be.
    const struct
    {
        const char *call;
        const char *error;
    } cases[] = {
        {"mpc:SetParameterInfo(1)", "attempt to index"},
        {"mpc:SetParameterInfo(1, 5)", "attempt to index"},
        {"mpc:SetParameterInfo(1, {})", "'name' must be a string, got nil"},
        {"mpc:SetParameterInfo(1, { name = {} })", "'name' must be a string, got table"},
        {"mpc:SetParameterInfo(1, { name = 'x', min = 'low' })", "'min' must be a number"},
        {"mpc:SetParameterInfo(1, { name = 'x', max = {} })", "'max' must be a number"},
        {"mpc:SetParameterInfo(1, { name = 'x', mid = true })", "'mid' must be a number"},
        {"mpc:SetParameterInfo(1, { name = 'x', formatterFactor = 'f' })",
         "'formatterFactor' must be a number"},
        {"mpc:SetParameterInfo(1, { name = 'x', formatter = {} })", "'formatter' must be a string"},
        {"mpc:SetParameterInfo(1, { name = 'x', formatterIndex = 5 })",
         "'formatterIndex' must be a table"},
        {"mpc:SetParameterInfo(1, { name = 'x', formatterIndex = { 'a', false } })",
         "'formatterIndex' entry 2 must be a string, got boolean"},
        {"mpc:SetParameterInfo('one', { name = 'x' })", "number expected"},
        {"mpc.GetParameter(5, 1)", "expect userdata, got number"},
        {"mpc:SetParameter(1, 'loud')", "number expected"},
    };
    for (const auto &c : cases)
    {
        // run returns the error message, or an empty string when the chunk succeeds.
        const std::string error = lua.run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << " -> " << error;
    }
    // A version still at 0 shows that no description was stored, not even from the cases whose
    // name was valid and whose later field failed.
    EXPECT_EQ(store.record(0)->version, 0u);
    EXPECT_EQ(store.record(0)->name, "");

    testing::internal::CaptureStdout();
    // An unknown formatter name is not an error like the wrong types above: the call succeeds and
    // prints one line to standard output.
    EXPECT_EQ(lua.run("mpc:SetParameterInfo(1, { name = 'x', formatter = 'furlongs' })"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No formatter named 'furlongs' was defined.\n");
}
