// Keyswitch notes: the channel-8 state table and the order of switches and played notes within
// one time stamp.
#include "modular/MidiEventList.h"
#include "modules/chords/keyswitch_notes.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>


namespace
{
// Runs event lists through moveLowNotesFirst and single events through trackChannel8Notes, and
// compares the results with worked tables. The helper below copies plain events into a
// MidiEventList, lets the move reorder that list in place and copies it back with the extra byte,
// so a case compares whole lists, order included. The state test keeps one table through its whole
// body, so its expectations hold only in the order they are written.
MidiList reordered(const MidiList &in)
{
    MidiEventList list;
    for (const Midi &e : in)
        list.add(e.time, (uint8_t)e.status, (uint8_t)e.data1, (uint8_t)e.data2);
    moveLowNotesFirst(list);
    MidiList out;
    for (int64_t i = 0; i < list.size(); ++i)
    {
        const t_midi_event &e = list.eventAt(i);
        out.push_back({e.time, e.status, e.data1, e.data2, e.extra});
    }
    return out;
}
} // namespace

TEST(KeyswitchOrder, SwitchesMoveBeforeThePlayedNotesOfTheirStamp)
{
    struct Case
    {
        const char *name;
        MidiList in, out;
    };
    // The move is stable: 60, 5, 64, 7 at time 4 becomes 5, 7, 60, 64, with both groups in their
    // old order. A low note-off moves like a note-on, while a control change behind the played
    // note stays behind it.
    const std::vector<Case> cases = {
        {"empty list", {}, {}},
        {"switches only", {{0, 0x97, 5, 9}, {0, 0x87, 3, 64}}, {{0, 0x97, 5, 9}, {0, 0x87, 3, 64}}},
        {"60, 5, 64, 7 at one stamp",
         {{4, 0x90, 60, 100}, {4, 0x90, 5, 100}, {4, 0x90, 64, 100}, {4, 0x90, 7, 100}},
         {{4, 0x90, 5, 100}, {4, 0x90, 7, 100}, {4, 0x90, 60, 100}, {4, 0x90, 64, 100}}},
        {"a control change, 5, 60 stay",
         {{0, 0xB0, 1, 3}, {0, 0x90, 5, 100}, {0, 0x90, 60, 100}},
         {{0, 0xB0, 1, 3}, {0, 0x90, 5, 100}, {0, 0x90, 60, 100}}},
        {"other events keep their place behind the played note",
         {{0, 0x90, 60, 100}, {0, 0xB0, 1, 3}, {0, 0x80, 5, 64}},
         {{0, 0x80, 5, 64}, {0, 0x90, 60, 100}, {0, 0xB0, 1, 3}}},
        {"5 at 0 and 60 at 10 stay",
         {{0, 0x90, 5, 100}, {10, 0x90, 60, 100}},
         {{0, 0x90, 5, 100}, {10, 0x90, 60, 100}}},
        {"a 60 then 5 in different stamps stay",
         {{0, 0x90, 60, 100}, {10, 0x90, 5, 100}},
         {{0, 0x90, 60, 100}, {10, 0x90, 5, 100}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reordered(c.in), c.out) << c.name;
}

// The search for a stamp's played note stops at its end: a stamp of switches alone must not
// take the next stamp's note as its insertion point and leave that stamp's switches behind it.
TEST(KeyswitchOrder, StampWithoutPlayedNotesLeavesTheNextStampItsOwnOrder)
{
    EXPECT_EQ(reordered({{0, 0x90, 3, 100},
                         {10, 0x90, 60, 100},
                         {10, 0x90, 4, 100},
                         {10, 0x90, 64, 100},
                         {10, 0x90, 6, 100}}),
              (MidiList{{0, 0x90, 3, 100},
                        {10, 0x90, 4, 100},
                        {10, 0x90, 6, 100},
                        {10, 0x90, 60, 100},
                        {10, 0x90, 64, 100}}));
}

TEST(KeyswitchState, Channel8NotesAndAllNotesOff)
{
    // One velocity per note number, where 0 means the note is not held. The tracker returns the
    // number of the note whose entry changed, or -1 when the event changed nothing.
    uint8_t state[kKeyswitchNoteCount] = {};
    const auto track = [&](int status, int data1, int data2)
    {
        const t_midi_event e{0, (uint8_t)status, (uint8_t)data1, (uint8_t)data2, 0, 0};
        return trackChannel8Notes(state, e);
    };
    EXPECT_EQ(track(0x97, 3, 100), 3);
    EXPECT_EQ(state[3], 100);
    EXPECT_EQ(track(0x97, 3, 100), -1);
    EXPECT_EQ(track(0x97, 3, 50), 3) << "a new velocity is a change";
    EXPECT_EQ(track(0x87, 3, 64), 3);
    EXPECT_EQ(state[3], 0);
    EXPECT_EQ(track(0x87, 3, 64), -1);

    // Number 30 is not tracked although it comes on channel 8; 22 is. The comparison of the whole
    // table below then shows that the ignored events left no entry behind.
    EXPECT_EQ(track(0x97, 30, 100), -1);
    EXPECT_EQ(track(0x90, 3, 100), -1) << "channel 1";
    EXPECT_EQ(track(0x97, 22, 1), 22);
    EXPECT_EQ(track(0x87, 22, 0), 22);
    EXPECT_EQ(std::vector<uint8_t>(state, state + kKeyswitchNoteCount),
              std::vector<uint8_t>(kKeyswitchNoteCount, 0));

    track(0x97, 3, 100);
    track(0x97, 9, 100);
    // One return value cannot name two notes, so clearing 3 and 9 together gives a special code,
    // clearing 9 alone gives 9, and clearing an empty table gives -1.
    EXPECT_EQ(track(0xB7, 123, 0), kKeyswitchSeveralCleared);
    EXPECT_EQ(state[3] + state[9], 0);
    track(0x97, 9, 100);
    EXPECT_EQ(track(0xB7, 120, 0), 9);
    EXPECT_EQ(track(0xB7, 123, 0), -1);
    EXPECT_EQ(track(0xB7, 7, 0), -1) << "other controllers";
}
