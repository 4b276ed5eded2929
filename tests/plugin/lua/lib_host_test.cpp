// The scripts' host library against a recording plug-in: display updates, NKS key states and key
// information with their errors, and main-thread requests.
#include "plugin/LiveObjects.h"
#include "plugin/lua/lib_host.h"
#include "plugin/vst2/HostServices.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Stands in for the plug-in and records each call it gets, so a test can read what reached the
// host after the script has run.
class RecordingHost final : public HostServices
{
public:
    // Enters the object in the list of live host services for exactly its own lifetime; the
    // destructor takes out the same pointer.
    RecordingHost() { LiveObjects<HostServices>::add(this); }
    ~RecordingHost() override { LiveObjects<HostServices>::remove(this); }

    void updateDisplay() override { ++displayUpdates; }
    bool supportsNKS() const override { return nks; }
    void requestNKSMainThreadCallback() override { ++requests; }
    void setNKSNotePressed(int note, bool pressed) override
    {
        pressedKeys.emplace_back(note, pressed);
    }
    // Copies the 128 entries, so they can be read after the call has returned. An empty infos
    // therefore means that no key information was ever sent.
    void setNKSNoteInfo(const NksKeyInfo (&keys)[128]) override { infos.assign(keys, keys + 128); }

    bool nks = true;
    int displayUpdates = 0;
    int requests = 0;
    std::vector<std::pair<int, bool>> pressedKeys;
    std::vector<NksKeyInfo> infos;
};

// A Lua expression for a 128-entry key table whose entry for note 60 is given.
std::string keyTable(const std::string &entry60, int entries = 128)
{
    // Lua tables count from 1 and notes from 0, so note n sits at index n + 1 and note 60 at
    // t[61]. With 127 entries the loop stops at note 126, which leaves the table one short.
    return "local t = {}\n"
           "for n = 0, " +
           std::to_string(entries - 1) +
           " do t[n + 1] = {'Default', 'Default', n} end\n"
           "t[61] = " +
           entry60 + "\nreturn t";
}

class HostLibrary : public ::testing::Test
{
protected:
    // The library gets a pointer to the member, not a copy, so a test can change the plug-in's
    // fields afterwards and the next script call sees it.
    void SetUp() override { registerHostLibrary(lua.get(), &plugin); }

    // Builds the table inside a function that is called on the spot, which keeps its locals and
    // its return within one expression. Answers the error text, or "" when the call went through.
    std::string setNoteInfo(const std::string &entry60, int entries = 128)
    {
        return lua.run("host.setNKSNoteInfo((function() " + keyTable(entry60, entries) +
                       " end)())");
    }

    LuaTestState lua;
    RecordingHost plugin;
};
} // namespace

TEST_F(HostLibrary, DisplayUpdatesAndNksSupport)
{
    ASSERT_EQ(lua.run("host.updateParameters() host.updateProgramName()"), "");
    // Both functions end in the same display update, hence two from one call of each.
    EXPECT_EQ(plugin.displayUpdates, 2);
    EXPECT_EQ(lua.eval("host.supportsNKS()"), "true");
    // The answer follows the field at once, so support is asked for at each call and not kept from
    // registration.
    plugin.nks = false;
    EXPECT_EQ(lua.eval("host.supportsNKS()"), "false");
}

TEST_F(HostLibrary, KeyStatesAndRequests)
{
    // pressed is a lenient boolean: any other type, the number 1 and a text among them, is false.
    ASSERT_EQ(lua.run("host.setNKSNotePressed(60, true) host.setNKSNotePressed(61)\n"
                      "host.setNKSNotePressed(61, 1) host.setNKSNotePressed(62, 'yes')\n"
                      "host.setNKSNotePressed(63, false)\n"
                      "host.setNKSNotePressed(128, true) host.setNKSNotePressed(-1, true)\n"
                      "for i = 1, 3 do host.requestNKSMainThreadCallback() end"),
              "");
    // Notes 128 and -1 are dropped without an error, and a missing second argument counts as
    // false. That leaves five of the seven calls.
    EXPECT_EQ(plugin.pressedKeys,
              (std::vector<std::pair<int, bool>>{
                  {60, true}, {61, false}, {61, false}, {62, false}, {63, false}}));
    EXPECT_EQ(plugin.requests, 3);
    // The note is strict where the pressed flag is lenient: a numeric text such as '60' raises.
    EXPECT_NE(lua.run("host.setNKSNotePressed('60', true)"), "");
    // Without NKS both functions still accept the call but pass nothing on, so the counts stay at
    // 5 and 3.
    plugin.nks = false;
    ASSERT_EQ(lua.run("host.setNKSNotePressed(62, true) host.requestNKSMainThreadCallback()"), "");
    EXPECT_EQ(plugin.pressedKeys.size(), 5u);
    EXPECT_EQ(plugin.requests, 3);
}

TEST_F(HostLibrary, KeyInformationOfEveryNote)
{
    ASSERT_EQ(setNoteInfo("{'Turquois', 'Control', 'Middle C'}"), "");
    ASSERT_EQ(plugin.infos.size(), 128u);
    EXPECT_EQ(plugin.infos[60].colour, 8);
    EXPECT_EQ(plugin.infos[60].kind, 1);
    EXPECT_EQ(plugin.infos[60].name, "Middle C");
    // Note 0 keeps the filler entry, which shows the values that 'Default' stands for: colour 16
    // and kind 0.
    EXPECT_EQ(plugin.infos[0].colour, 16);
    EXPECT_EQ(plugin.infos[0].kind, 0);
    EXPECT_EQ(plugin.infos[127].name, "127"); // a number is taken as its text
}

TEST_F(HostLibrary, BadKeyInformationRaisesAndSendsNothing)
{
    // The bad entry sits at note 60, behind sixty good ones, so a library that sent keys while
    // still reading would be caught. The first row has a good entry and fails by its length alone.
    const struct
    {
        std::string entry;
        int entries;
        const char *error;
    } cases[] = {
        {"{'Red', 'Default', 'x'}", 127, "note color list must have 128 entries in setNKSNoteInfo"},
        {"{'Pink', 'Default', 'x'}", 128, "invalid option 'Pink'"},
        {"{'Red', 'Black', 'x'}", 128, "invalid option 'Black'"},
        {"{'Red', 'Default', {}}", 128, "string expected"},
        {"'Red'", 128, "table expected"},
    };
    for (const auto &c : cases)
    {
        const std::string error = setNoteInfo(c.entry, c.entries);
        // Only the given part of the message is looked for, whatever text surrounds it.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.entry << ": " << error;
    }
    EXPECT_NE(lua.run("host.setNKSNoteInfo(5)")
                  .find("expected table as first argument of "
                        "setNKSNoteInfo"),
              std::string::npos);
    EXPECT_TRUE(plugin.infos.empty());
    // Without NKS nothing is looked at.
    plugin.nks = false;
    // The very call that raised above now returns quietly, because support is tested before the
    // arguments.
    EXPECT_EQ(lua.run("host.setNKSNoteInfo(5)"), "");
    EXPECT_EQ(setNoteInfo("{'Red', 'Default', 'x'}", 127), "");
}

TEST_F(HostLibrary, RewrittenRegistryEntryReachesNoObject)
{
    // The script can reach the registry through the debug library and take away the entry the
    // functions look up. They then answer false or do nothing, although the plug-in still exists.
    ASSERT_EQ(lua.run("debug.getregistry().HostInstance = nil"), "");
    EXPECT_EQ(lua.eval("host.supportsNKS()"), "false");
    ASSERT_EQ(lua.run("host.updateParameters()"), "");
    EXPECT_EQ(plugin.displayUpdates, 0);
}
