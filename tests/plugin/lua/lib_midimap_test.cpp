/*
 * Drives a MIDI map from both of its sides: scripts add, remove and compact links through the
 * global "map", and a small walker plays events against the same object as the audio path would. A
 * link belongs to a control, a channel and a parameter, and holds 128 values, one for each
 * incoming data value. Removal only marks a link, which then stops firing but stays in its bucket
 * until the map is compacted. The last test runs both sides at once on two threads, where
 * compacting has to wait until the walker has ended.
 */
#include "plugin/controller/MidiMap.h"
#include "plugin/lua/lib_midimap.h"
#include "tests/support/LuaTestState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The map behind "map" in a real state, and the audio path's use of it: each event walks its
// bucket and sets the parameters whose value changes.
class MidiMapScript : public ::testing::Test
{
protected:
    // The values start at 0.5, which differs from the first value each test expects, so a first
    // event counts as a change.
    void SetUp() override
    {
        pushMidiMap(lua.get(), &map);
        lua_setglobal(lua.get(), "map");
        values.assign(8, 0.5f);
    }

    // Applies one event; answers the parameters (1-based) it set, in order.
    std::vector<int> apply(uint8_t status, uint8_t data1, uint8_t data2)
    {
        std::vector<int> set;
        // The walker asks for the enabled flag itself, once per event, before it looks at a link.
        if (!map.isEnabled())
            return set;
        // The status and first data byte choose the bucket. Links of other channels can share it,
        // so each link still decides through fires() whether the event is meant for it.
        for (MidiMapLink *link = map.firstLink(MidiMap::controlIdOfEvent(status, data1));
             link != nullptr; link = link->nextLink())
        {
            // Parameters count from 1 and values from 0. The range is tested first in the
            // condition below, so values[p] is not read for a parameter outside 1 to 8.
            const int p = link->parameter() - 1;
            float v = 0.0f;
            if (p >= 0 && p < (int)values.size() &&
                link->fires(status, data1, data2, values[p], &v))
            {
                // The new value is kept because fires() compares with it: the same event played
                // twice sets the parameter only once.
                values[p] = v;
                set.push_back(p + 1);
            }
        }
        return set;
    }

    // Counts the nodes in a bucket, those marked as removed included, which is how the tests tell
    // marking from freeing.
    int linkCount(int controlId) const
    {
        int n = 0;
        for (MidiMapLink *link = map.firstLink(controlId); link != nullptr; link = link->nextLink())
            ++n;
        return n;
    }

    // Declared before the Lua state and so destroyed after it: the script's object points at this
    // map until the state closes.
    MidiMap map;
    LuaTestState lua;
    std::vector<float> values;
};

const std::vector<int> none;
const std::vector<int> three{3};
} // namespace

TEST_F(MidiMapScript, PitchBendStretchesTwoValuesOverTheRange)
{
    ASSERT_EQ(lua.run("map:Add('Pitch Bend', nil, 3, { 0, 1 })"), "");
    // Two values split the 128 positions in halves: 63 * 2 / 128 is 0 and 64 * 2 / 128 is 1 in
    // whole numbers, so the step lies between 63 and 64.
    EXPECT_EQ(apply(0xE0, 0, 63), three);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(apply(0xE5, 127, 64), three); // any channel; only the upper seven bits count
    EXPECT_EQ(values[2], 1.0f);
    EXPECT_EQ(apply(0xE0, 0, 127), none); // no change, no set
    // 129 & 0x7F is 1, so this is controller 1. It must not be taken for pitch bend, whose control
    // id is 129.
    EXPECT_EQ(apply(0xB0, 129 & 0x7F, 64), none);
}

TEST_F(MidiMapScript, ListsAreStretchedOverTheIncomingValues)
{
    ASSERT_EQ(lua.run("local list = {}\n"
                      "for i = 1, 128 do list[i] = i end\n"
                      "map:Add(7, nil, 1, list)\n"
                      "map:Add(8, nil, 1, { 10, 20, 30 })\n"
                      "map:Add('Channel Pressure', 16, 2, { -1 })"),
              "");
    const MidiMapLink *identity = map.firstLink(7);
    const MidiMapLink *three = map.firstLink(8);
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(three, nullptr);
    // Position j takes list entry j * count / 128, rounded down. With three entries, 42 * 3 / 128
    // gives 0, 43 gives 1 and 86 gives 2, hence the borders; with 128 entries each position has
    // its own.
    for (int j = 0; j < 128; ++j)
    {
        EXPECT_EQ(identity->value(j), (float)(j + 1)) << j;
        EXPECT_EQ(three->value(j), j < 43 ? 10.0f : (j < 86 ? 20.0f : 30.0f)) << j;
    }
    // Channel pressure carries its value in the first data byte, here 100, and the second is
    // unused.
    EXPECT_EQ(apply(0xDF, 100, 0), std::vector<int>{2}); // channel 16 is status nibble 15
    EXPECT_EQ(values[1], -1.0f);
    // Status nibble 14 is channel 15, which the link for channel 16 must ignore.
    EXPECT_EQ(apply(0xDE, 100, 0), none);
}

TEST_F(MidiMapScript, ChannelsSelectEventsAndMakeSeparateLinks)
{
    ASSERT_EQ(lua.run("map:Add(1, 1, 3, { 0, 1 })\nmap:Add(1, 2, 3, { 0.25 })"), "");
    // Same controller and parameter but another channel makes a second link in the same bucket,
    // not a replacement of the first.
    EXPECT_EQ(linkCount(1), 2);
    EXPECT_EQ(apply(0xB0, 1, 100), three);
    EXPECT_EQ(values[2], 1.0f);
    EXPECT_EQ(apply(0xB1, 1, 0), three);
    EXPECT_EQ(values[2], 0.25f);
    EXPECT_EQ(apply(0xB2, 1, 0), none); // channel 3: no link
    EXPECT_EQ(apply(0xB0, 2, 0), none); // another controller
    EXPECT_EQ(apply(0x90, 1, 0), none); // a note is no control event

    // Adding the same link again refills it in place.
    ASSERT_EQ(lua.run("map:Add(1, 1, 3, { 0.75 })"), "");
    // Control, channel and parameter all match the first link, so its table is refilled and no
    // third node appears.
    EXPECT_EQ(linkCount(1), 2);
    EXPECT_EQ(apply(0xB0, 1, 5), three);
    EXPECT_EQ(values[2], 0.75f);
}

TEST_F(MidiMapScript, RemovalMarksAtOnceAndCompactFrees)
{
    ASSERT_EQ(lua.run("map:Add(5, nil, 3, { 1 })\nmap:Add(6, nil, 3, { 1 })\n"
                      "map:Add(5, nil, 4, { 1 })\nmap:Add(9, 1, 2, { 1 })"),
              "");
    ASSERT_EQ(lua.run("map:RemoveByParameter(3)"), "");
    // Both links of controller 5 share a bucket; only the one for parameter 3 was marked, so
    // parameter 4 still answers.
    EXPECT_EQ(apply(0xB0, 5, 1), std::vector<int>{4});
    EXPECT_EQ(apply(0xB0, 6, 1), none);
    // The marked node is still in the chain, where a walker may be standing on it. Compact() takes
    // it out.
    EXPECT_EQ(linkCount(5), 2);
    ASSERT_EQ(lua.run("map:Compact()"), "");
    EXPECT_EQ(linkCount(5), 1);
    EXPECT_EQ(linkCount(6), 0);
    ASSERT_EQ(lua.run("map:Add(6, nil, 3, { 0 })"), ""); // a new node
    EXPECT_EQ(linkCount(6), 1);
    EXPECT_EQ(apply(0xB0, 6, 1), three);

    // Remove needs control, channel and parameter to match; channel 2 misses the link made for
    // channel 1.
    ASSERT_EQ(lua.run("map:Remove(9, 2, 2)"), ""); // other channel: nothing marked
    EXPECT_EQ(apply(0xB0, 9, 1), std::vector<int>{2});
    // Puts the value back so that a live link would fire again. Without this the value would
    // already be 1 and the check below would pass even if nothing had been removed.
    values[1] = 0.5f;
    ASSERT_EQ(lua.run("map:Remove(9, 1, 2)"), "");
    EXPECT_EQ(apply(0xB0, 9, 1), none);
    ASSERT_EQ(lua.run("map:RemoveAll()\nmap:Compact()"), "");
    for (int c = 0; c < MidiMap::bucketCount; ++c)
        EXPECT_EQ(linkCount(c), 0) << c;
}

TEST_F(MidiMapScript, ControlIdHelpersAndEnabledFlag)
{
    // The two named controls take the ids right behind the controllers 0 to 127.
    EXPECT_EQ(lua.eval("map:ControlIdFromString('Channel Pressure'), "
                       "map:ControlIdFromString('Pitch Bend')"),
              "128,129");
    // The check hands its argument back as it came: a name stays a name and is not turned into its
    // id.
    EXPECT_EQ(lua.eval("map:CheckControlId(0), map:CheckControlId(127), "
                       "map:CheckControlId('Pitch Bend')"),
              "0,127,Pitch Bend");
    EXPECT_EQ(lua.eval("map:IsEnabled()"), "true");
    ASSERT_EQ(lua.run("map:Add(1, nil, 1, { 0 })\nmap:SetEnabled(false)"), "");
    EXPECT_FALSE(map.isEnabled());
    // Disabling leaves the link in place, so switching back on needs no new Add.
    EXPECT_EQ(apply(0xB0, 1, 0), none);
    ASSERT_EQ(lua.run("map:SetEnabled(true)"), "");
    EXPECT_EQ(apply(0xB0, 1, 0), std::vector<int>{1});
}

TEST_F(MidiMapScript, BadArgumentsRaiseTheMapErrors)
{
    // One value more than the 128 a list may hold.
    ASSERT_EQ(lua.run("many = {}\nfor i = 1, 129 do many[i] = 0 end"), "");
    const char *const ccError = "Expected a CC number between 0 and 127 or 'Channel Pressure', or "
                                "'Pitch Bend'.";
    const char *const channelError =
        "Expected a MIDI channel between 1 and 16, or nil for the default channel";
    struct Case
    {
        const char *call;
        std::string error;
    };
    // Called as methods, Lua counts the arguments after the object (the standard message).
    const std::string add = "test:1: bad argument #";
    // The rows go through Add's arguments in order. A nil channel is allowed but a missing one is
    // not, and the text '3' is refused as a parameter. A bad list element is reported by its index
    // and without an argument number. The rows with a dot pass no object, so there the first
    // argument is the one refused.
    const Case cases[] = {
        {"map:Add(128, nil, 3, { 0 })", add + "1 to 'Add' (" + ccError + ")"},
        {"map:Add(-1, nil, 3, { 0 })", add + "1 to 'Add' (" + ccError + ")"},
        {"map:Add('Modulation', nil, 3, { 0 })", add + "1 to 'Add' (invalid option 'Modulation')"},
        {"map:Add(1, 0, 3, { 0 })", add + "2 to 'Add' (" + channelError + ")"},
        {"map:Add(1, 17, 3, { 0 })", add + "2 to 'Add' (" + channelError + ")"},
        {"map:Add(1)", add + "2 to 'Add' (value expected)"},
        {"map:Add(1, nil, 1.5, { 0 })", add + "3 to 'Add' (number has no integer representation)"},
        {"map:Add(1, nil, '3', { 0 })", add + "3 to 'Add' (integer expected, got string)"},
        {"map:Add(1, nil, 3, {})", add + "4 to 'Add' (Expected list of 1 to 128 values)"},
        {"map:Add(1, nil, 3, many)", add + "4 to 'Add' (Expected list of 1 to 128 values)"},
        {"map:Add(1, nil, 3, 'values')", add + "4 to 'Add' (Expected list of 1 to 128 values)"},
        {"map:Add(1, nil, 3, { 0, 'x' })", "test:1: Expected number at index 2 of value list"},
        {"map:Add(1, nil, 3, { 0, 1, 2, nil, 4 })",
         "test:1: Expected number at index 4 of value list"},
        {"map:ControlIdFromString('CC 1')",
         add + "1 to 'ControlIdFromString' (invalid option 'CC 1')"},
        {"map:CheckControlId(200)", add + "1 to 'CheckControlId' (" + ccError + ")"},
        {"map.Add(5, 1, nil, 1, { 0 })",
         add + "1 to 'Add' (__QEL_LUA_MIDI_MAP_TYPE__ expected, got number)"},
        {"map.RemoveAll({})",
         add + "1 to 'RemoveAll' (__QEL_LUA_MIDI_MAP_TYPE__ expected, got table)"},
    };
    for (const Case &c : cases)
    {
        // pcall keeps the error inside the script, and select(2, ...) picks its message. A call
        // that succeeds returns 'no error' in the same place, so it shows up as a wrong message.
        ASSERT_EQ(lua.run(std::string("MESSAGE = select(2, pcall(function() ") + c.call +
                          "; return 'no error' end))"),
                  "");
        EXPECT_EQ(lua.eval("MESSAGE"), c.error) << c.call;
    }
    // Most of the failing calls name controller 1, among them lists that go wrong only after good
    // elements, so a link added too early would be found here.
    EXPECT_EQ(linkCount(1), 0); // nothing was added
}

TEST_F(MidiMapScript, BadListOnReAddKeepsTheLinkWorking)
{
    ASSERT_EQ(lua.run("map:Add(1, nil, 3, { 0.125 })"), "");
    // The list fails at its second element, after a good first one. The existing link must still
    // hold 0.125 and not part of the new list.
    EXPECT_NE(lua.run("map:Add(1, nil, 3, { 1, 'x' })"), "");
    EXPECT_EQ(apply(0xB0, 1, 100), three);
    EXPECT_EQ(values[2], 0.125f);
}

TEST(MidiMapObject, PushGivesNilWithoutAMapAndSharesOneMetatable)
{
    LuaTestState lua;
    MidiMap map;
    // A missing map becomes nil, so a script can test for it.
    pushMidiMap(lua.get(), nullptr);
    lua_setglobal(lua.get(), "none");
    pushMidiMap(lua.get(), &map);
    lua_setglobal(lua.get(), "a");
    pushMidiMap(lua.get(), &map);
    lua_setglobal(lua.get(), "b");
    // Each push makes its own object, but all share one metatable, which is its own __index so
    // that methods are found in it.
    EXPECT_EQ(lua.eval("none, a ~= b, getmetatable(a) == getmetatable(b), "
                       "getmetatable(a).__index == getmetatable(a)"),
              "nil,true,true,true");
    // Both objects lead to the one map: what is added through a can be seen in C++, and b stays
    // usable.
    ASSERT_EQ(lua.run("a:Add(2, nil, 1, { 1 })"), "");
    EXPECT_NE(map.firstLink(2), nullptr);
    EXPECT_EQ(lua.eval("b:CheckControlId(2)"), "2");
}

TEST(MidiMapThreads, AudioThreadWalksWhileTheScriptEdits)
{
    MidiMap map;
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0};
    std::thread audio(
        [&]
        {
            // The walk takes no lock, so a link must be complete before it can be reached from the
            // bucket.
            while (!stop.load())
                for (MidiMapLink *link = map.firstLink(10); link != nullptr;
                     link = link->nextLink())
                {
                    // No table holds -1, so passing it as the current value makes each unmarked
                    // link fire on each walk.
                    float v = 0.0f;
                    if (link->fires(0xB0, 10, 64, -1.0f, &v))
                    {
                        EXPECT_EQ(v, (float)link->parameter()); // never a half-filled table
                        ++seen;
                    }
                }
        });
    float table[128];
    // Each table holds its parameter number 128 times, so a walker can check a link by itself: the
    // value must equal the parameter. The rounds go through parameters 1 to 7, first making links
    // and then refilling them or adding them again after removal.
    for (int round = 0; round < 2000; ++round)
    {
        const int parameter = 1 + round % 7;
        for (float &v : table)
            v = (float)parameter;
        ASSERT_TRUE(map.add(10, MidiMap::anyChannel, parameter, table));
        // Only marks. Since 3 and 7 share no factor, the removal reaches each of the seven
        // parameters in turn.
        if (round % 3 == 0)
            map.removeByParameter(parameter);
    }
    // The walker has to be joined before compact(), which frees nodes it might still be standing
    // on.
    stop.store(true);
    audio.join();
    map.removeAll();
    map.compact();
    EXPECT_EQ(map.firstLink(10), nullptr);
}
