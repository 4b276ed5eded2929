// The keyswitch modules on a MIDI wire: tables of events in, blocks of 64 frames, and the whole
// event lists each output brings (times counted from the first block).
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/Frelk2KeyswitchModule.h"
#include "modules/chords/FrelkKeyswitchModule.h"
#include "modules/chords/FrelkModeKeyswitchModule.h"
#include "modules/chords/FrelkSortKeyswitchModule.h"
#include "modules/chords/FrelkStringMapperModule.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs tables of MIDI events through the keyswitch modules and compares everything that leaves
// them. check gives a module's creator and the steps of each case to run_midi_steps; a step is one
// block, with its events first and then the parameter changes, which take effect before that
// block's events. Whole lists are compared, so an extra, missing or misplaced event fails like a
// wrong value. The low digit of a status is the channel less one: 0xB6 is a controller on channel
// 7, 0x97 a note on channel 8. The test that needs a signal on input 2 drives a MidiRig by hand.
struct Case
{
    const char *name;
    std::vector<MidiStep> steps;
    // A silent output still needs its empty list, because vectors of different lengths are never
    // equal.
    std::vector<MidiList> out; // one list per output
};

void check(module_creator creator, const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(run_midi_steps(creator, c.steps), c.out) << c.name;
}

const int is8va = FrelkKeyswitchModule::is8vaId;
const int holdPedal = FrelkKeyswitchModule::holdPedalBehaviourId;
const int onOff = FrelkKeyswitchModule::onOffId;
} // namespace

// The octave is added before the range is judged, so 27 becomes 39 and is dropped while 30 becomes
// 42 and plays. 116 + 12 would be 128, past the largest MIDI data byte, so that note keeps its
// pitch. All notes off goes out ahead of the first shifted note, which ends what still sounds at
// the old pitch.
TEST(FrelkKeyswitch, PlayedNotesAndChannelMoves)
{
    check(create_standard_module<FrelkKeyswitchModule>,
          {
              {"8va: 115 up to 127, 116 stays (channel 2), 30 up to 42, 27 up to 39 and dropped; "
               "the change first sends all notes off",
               {{{{0, 0x91, 115, 100}, {1, 0x91, 116, 100}, {2, 0x90, 30, 100}, {3, 0x90, 27, 100}},
                 {{is8va, 1.0f}}}},
               {{{0, 0xB0, 123, 0}, {0, 0x91, 127, 100}, {1, 0x91, 116, 100}, {2, 0x90, 42, 100}},
                {}}},
              {"pressure, wheel and mod wheel to channel 7, low notes to channel 8, others pass",
               {{{{0, 0xD0, 50, 0},
                  {1, 0xE0, 0, 64},
                  {2, 0xB0, 1, 20},
                  {3, 0xB0, 7, 100},
                  {4, 0x90, 10, 100},
                  {5, 0x92, 60, 100}}}},
               {{{0, 0xD6, 50, 0},
                 {1, 0xE6, 0, 64},
                 {2, 0xB6, 1, 20},
                 {3, 0xB0, 7, 100},
                 {4, 0x97, 10, 100},
                 {5, 0x92, 60, 100}},
                {}}},
              {"a switch of a stamp goes before its played note",
               {{{{0, 0x90, 60, 100}, {0, 0x90, 5, 100}}}},
               {{{0, 0x97, 5, 100}, {0, 0x90, 60, 100}}, {}}},
              {"off: every note passes, pressure still moves",
               {{{{0, 0x90, 72, 100}, {1, 0x90, 20, 90}, {2, 0xD0, 9, 0}}, {{onOff, 0.0f}}}},
               {{{0, 0x90, 72, 100}, {1, 0x90, 20, 90}, {2, 0xD6, 9, 0}}, {}}},
          });
}

// Controllers 16 to 25 name the struck switch and carry the key's velocity, while 54 to 56 carry
// states. Key 72 latches, so its release sends nothing; 73 is momentary and sends 54 = 0 when let
// go. When a latched switch gives way, its 54 = 0 comes before the new controller, as in 54 = 0,
// then 18 = 90.
TEST(FrelkKeyswitch, SwitchKeysSendTheirControllersOnOutput2)
{
    // A state stays on while one of its sources is down: releasing 76 changes nothing as 77 still
    // holds 55, and lifting the pedal leaves 56 on until 71 is released. All notes off is copied
    // to channel 8 because low notes are sent there and would not be reached on channel 1.
    check(create_standard_module<FrelkKeyswitchModule>,
          {
              {"72 then 73: 16, then 54 = 0 and 18; releasing 73 sends 54, releasing 72 nothing",
               {{{{0, 0x90, 72, 100}, {1, 0x90, 73, 90}, {2, 0x80, 73, 64}, {3, 0x80, 72, 64}}}},
               {{}, {{0, 0xB6, 16, 100}, {1, 0xB6, 54, 0}, {1, 0xB6, 18, 90}, {2, 0xB6, 54, 0}}}},
              {"76: 55 = 1 and 22; 77: 23; releasing 76 nothing, 77 then 55 = 0",
               {{{{0, 0x90, 76, 100}, {1, 0x90, 77, 80}, {2, 0x80, 76, 64}, {3, 0x80, 77, 64}}}},
               {{}, {{0, 0xB6, 55, 1}, {0, 0xB6, 22, 100}, {1, 0xB6, 23, 80}, {3, 0xB6, 55, 0}}}},
              {"a non-momentary key releases the latched one first; 85 is swallowed",
               {{{{0, 0x90, 78, 100}, {1, 0x90, 79, 70}, {2, 0x90, 85, 70}, {3, 0x80, 78, 64}}}},
               {{}, {{0, 0xB6, 20, 100}, {1, 0xB6, 54, 0}, {1, 0xB6, 25, 70}}}},
              {"Alt Frelk: the pedal switches 56 on output 2; 71 holds it on until released",
               {{{{0, 0xB0, 64, 127}, {5, 0x90, 71, 100}, {6, 0xB0, 64, 0}, {7, 0x80, 71, 64}},
                 {{holdPedal, 1.0f}}}},
               {{}, {{0, 0xB6, 56, 1}, {7, 0xB6, 56, 0}}}},
              {"all notes off on channel 1: copied to channel 8, a latched switch released",
               {{{{0, 0x90, 72, 100}, {1, 0xB0, 123, 0}}}},
               {{{1, 0xB0, 123, 0}, {1, 0xB7, 123, 0}}, {{0, 0xB6, 16, 100}, {1, 0xB6, 54, 0}}}},
          });
}

// Seven channels above channel 10 to 16 there is no channel: the copy there would be a program
// change or another message, so none is sent.
TEST(FrelkKeyswitch, AllNotesOffAboveChannel9GetsNoCopyBecauseNoChannelIsSevenAbove)
{
    // 0xB8 + 7 is 0xBF, still a controller message, on channel 16. 0xB9 + 7 would be 0xC0, a
    // program change.
    check(create_standard_module<FrelkKeyswitchModule>,
          {
              {"channel 9 to 16",
               {{{{0, 0xB8, 123, 0}, {1, 0xB9, 120, 0}}}},
               {{{0, 0xB8, 123, 0}, {0, 0xBF, 123, 0}, {1, 0xB9, 120, 0}}, {}}},
          });
    check(create_standard_module<Frelk2KeyswitchModule>,
          {{"channel 12", {{{{0, 0xBB, 123, 0}}}}, {{{0, 0xBB, 123, 0}}, {}}}});
}

// From "Alt Frelk" back to "Hold Chord" the pedal is sent again as it stands, at time 0; the
// alternate state it held is switched off, so it cannot outlast the behaviour that set it.
TEST(FrelkKeyswitch, BackToHoldChordResendsThePedalAndEndsThePedalsAlternateState)
{
    // The second step has no events, so what appears at 64, the start of the second block, comes
    // from the change of behaviour alone. In the last case the pedal had already gone out on
    // output 1; without the lift sent there it would stay down downstream, since "Alt Frelk" no
    // longer passes its release.
    check(create_standard_module<FrelkKeyswitchModule>,
          {
              {"pedal down",
               {{{{0, 0xB0, 64, 127}}, {{holdPedal, 1.0f}}}, {{}, {{holdPedal, 0.0f}}}},
               {{{64, 0xB0, 64, 127}}, {{0, 0xB6, 56, 1}, {64, 0xB6, 56, 0}}}},
              {"pedal up",
               {{{{0, 0xB0, 64, 127}, {3, 0xB0, 64, 0}}, {{holdPedal, 1.0f}}},
                {{}, {{holdPedal, 0.0f}}}},
               {{{64, 0xB0, 64, 0}}, {{0, 0xB6, 56, 1}, {3, 0xB6, 56, 0}}}},
              {"to Alt Frelk with the pedal down: lifted downstream, 56 on",
               {{{{0, 0xB0, 64, 127}}}, {{}, {{holdPedal, 1.0f}}}},
               {{{0, 0xB0, 64, 127}, {64, 0xB0, 64, 0}}, {{64, 0xB6, 56, 1}}}},
          });
}

// Here the switches share output 1 with the notes and output 2 stays empty. Within a stamp the
// order is the reverse of the first-generation module's: the note is already there when the switch
// arrives. Of the low notes, 22 still moves to channel 8 and 23 is dropped.
TEST(Frelk2Keyswitch, SwitchesFollowTheNotesOfTheirStampOnOutput1)
{
    check(create_standard_module<Frelk2KeyswitchModule>,
          {
              {"a switch and a note at one stamp: the note first",
               {{{{0, 0x90, 72, 100}, {0, 0x90, 60, 90}}}},
               {{{0, 0x90, 60, 90}, {0, 0xB6, 16, 100}}, {}}},
              {"controllers 0 to 15 move to channel 7, 20 passes; notes below 40 dropped",
               {{{{0, 0xB0, 7, 100},
                  {1, 0xB0, 20, 5},
                  {2, 0x90, 41, 9},
                  {3, 0x90, 23, 9},
                  {4, 0x90, 22, 9}}}},
               {{{0, 0xB6, 7, 100}, {1, 0xB0, 20, 5}, {2, 0x90, 41, 9}, {4, 0x97, 22, 9}}, {}}},
              {"24 latches 16 without a release; 25 releases it first",
               {{{{0, 0x90, 24, 100}, {1, 0x90, 25, 90}, {2, 0x80, 25, 64}}}},
               {{{0, 0xB6, 16, 100}, {1, 0xB6, 54, 0}, {1, 0xB6, 18, 90}, {2, 0xB6, 54, 0}}, {}}},
              {"Alt Frelk withholds the pedal",
               {{{{0, 0xB0, 64, 127}, {1, 0xB0, 64, 0}}, {{0x10000, 1.0f}}}},
               {{}, {}}},
          });
}

// 75 (or 27) is a momentary pair key: its release as the last momentary key must still bring the
// pair state back to off, and the group keys likewise.
TEST(Frelk2Keyswitch, PairAndGroupStatesEndWithEveryReleaseOfTheirKeys)
{
    // Keys 48 semitones apart act alike: 27 and 75 send 23, 28 and 76 send 22. The state goes on
    // with the first key and off with the last, so the second key brings only its controller and
    // the first release nothing. All notes off ends the states of keys that were never released,
    // after its own two messages.
    check(create_standard_module<Frelk2KeyswitchModule>,
          {
              {"75 alone",
               {{{{0, 0x90, 75, 100}, {5, 0x80, 75, 64}}}},
               {{{0, 0xB6, 55, 1}, {0, 0xB6, 23, 100}, {5, 0xB6, 55, 0}}, {}}},
              {"27 alone",
               {{{{0, 0x90, 27, 100}, {5, 0x80, 27, 64}}}},
               {{{0, 0xB6, 55, 1}, {0, 0xB6, 23, 100}, {5, 0xB6, 55, 0}}, {}}},
              {"28 and 76 overlapping",
               {{{{0, 0x90, 28, 100}, {1, 0x90, 76, 90}, {2, 0x80, 28, 64}, {3, 0x80, 76, 64}}}},
               {{{0, 0xB6, 55, 1}, {0, 0xB6, 22, 100}, {1, 0xB6, 22, 90}, {3, 0xB6, 55, 0}}, {}}},
              {"38 then 82: group on once, off with the last",
               {{{{0, 0x90, 38, 100}, {1, 0x90, 82, 90}, {2, 0x80, 38, 64}, {3, 0x80, 82, 64}}}},
               {{{0, 0xB6, 57, 1}, {0, 0xB6, 29, 100}, {1, 0xB6, 29, 90}, {3, 0xB6, 57, 0}}, {}}},
              {"all notes off ends both",
               {{{{0, 0x90, 75, 100}, {1, 0x90, 34, 100}, {2, 0xB0, 123, 0}}}},
               {{{0, 0xB6, 55, 1},
                 {0, 0xB6, 23, 100},
                 {1, 0xB6, 57, 1},
                 {1, 0xB6, 29, 100},
                 {2, 0xB0, 123, 0},
                 {2, 0xB7, 123, 0},
                 {2, 0xB6, 55, 0},
                 {2, 0xB6, 57, 0}},
                {}}},
          });
}

// Output 3 carries the player's messages: 0xFA is Start, 0xFC Stop and 0xF3 Song Select. A change
// of mode sends Stop at time 0 even when nothing plays; the last case changes no mode, so its
// third list is empty.
TEST(FrelkModeKeyswitch, LoopsModeDrivesTheLoopPlayer)
{
    const float loops = 2.0f;
    const int mode = FrelkModeKeyswitchModule::playingModeId;
    // Playback lasts while a key or the pedal is down, and this is judged once a whole stamp has
    // been read: 50 released and 52 pressed at 5 bring neither Stop nor Start. Note 200 is no
    // valid data byte, so it passes through but starts nothing.
    check(create_standard_module<FrelkModeKeyswitchModule>,
          {
              {"60 starts, 62 adds nothing, the last release stops; the mode change stops first",
               {{{{1, 0x90, 60, 100}, {2, 0x90, 62, 100}, {3, 0x80, 60, 64}, {4, 0x80, 62, 64}},
                 {{mode, loops}}}},
               {{{1, 0x90, 60, 100}, {2, 0x90, 62, 100}, {3, 0x80, 60, 64}, {4, 0x80, 62, 64}},
                {},
                {{0, 0xFC, 0, 0}, {1, 0xFA, 0, 0}, {4, 0xFC, 0, 0}}}},
              {"pedal down: the releases stop nothing, the pedal's release does",
               {{{{0, 0xB0, 64, 127}, {1, 0x90, 60, 100}, {2, 0x80, 60, 64}, {3, 0xB0, 64, 0}},
                 {{mode, loops}}}},
               {{{0, 0xB0, 64, 127}, {1, 0x90, 60, 100}, {2, 0x80, 60, 64}, {3, 0xB0, 64, 0}},
                {},
                {{0, 0xFC, 0, 0}, {1, 0xFA, 0, 0}, {3, 0xFC, 0, 0}}}},
              {"26 with 50 held: Song Select 1, then Start again",
               {{{{1, 0x90, 50, 100}, {2, 0x90, 26, 100}}, {{mode, loops}}}},
               {{{1, 0x90, 50, 100}},
                {},
                {{0, 0xFC, 0, 0}, {1, 0xFA, 0, 0}, {2, 0xF3, 1, 0}, {2, 0xFA, 0, 0}}}},
              {"a release and a press at one sample keep playing",
               {{{{1, 0x90, 50, 100}, {5, 0x80, 50, 64}, {5, 0x90, 52, 100}}, {{mode, loops}}}},
               {{{1, 0x90, 50, 100}, {5, 0x80, 50, 64}, {5, 0x90, 52, 100}},
                {},
                {{0, 0xFC, 0, 0}, {1, 0xFA, 0, 0}}}},
              {"Guitarist: Stop at the change although nothing played, 24 becomes 72",
               {{{{1, 0x90, 24, 100}}, {{mode, 1.0f}}}},
               {{{1, 0x90, 72, 100}}, {}, {{0, 0xFC, 0, 0}}}},
              {"a note byte above 127 passes without being held",
               {{{{1, 0x90, 200, 100}, {2, 0x80, 200, 64}}, {{mode, loops}}}},
               {{{1, 0x90, 200, 100}, {2, 0x80, 200, 64}}, {}, {{0, 0xFC, 0, 0}}}},
              {"Keyboard: everything to output 2",
               {{{{1, 0x90, 24, 100}, {2, 0xB0, 64, 127}}}},
               {{}, {{1, 0x90, 24, 100}, {2, 0xB0, 64, 127}}, {}}},
          });
}

TEST(FrelkModeKeyswitch, RiseOfInput2StopsPlaybackAndLiftsThePedal)
{
    MidiRig rig(create_standard_module<FrelkModeKeyswitchModule>("44100 512 mode"), 0b10);
    rig.set(FrelkModeKeyswitchModule::playingModeId, 2.0f);
    rig.play(1, 1, 0x90, 60, 100);
    rig.render(64);
    // The signal is high from sample 10 to 19 of the second block. Only its rise counts, at 64 +
    // 10 = 74; the fall at 84 sends nothing.
    for (int i = 0; i < 64; ++i)
        rig.signal(2)[i] = i >= 10 && i < 20 ? 1.0f : 0.0f;
    rig.render(64);
    // The lists count from 0, so this is output 3. Stop comes although key 60 is still held, and
    // output 1 gets a pedal release although no pedal was pressed.
    EXPECT_EQ(rig.events[2], (MidiList{{0, 0xFC, 0, 0}, {1, 0xFA, 0, 0}, {74, 0xFC, 0, 0}}));
    EXPECT_EQ(rig.events[0], (MidiList{{1, 0x90, 60, 100}, {74, 0xB0, 64, 0}}));
}

// Notes are moved only within their own stamp: 30 goes behind the controller and 50 that share its
// time, but 80 at time 0 still precedes 50 at time 1.
TEST(FrelkSortKeyswitch, NotesOutside40To71FollowTheRestOfTheirStamp)
{
    check(create_standard_module<FrelkSortKeyswitchModule>,
          {
              {"30, controller 7, 50",
               {{{{0, 0x90, 30, 100}, {0, 0xB0, 7, 90}, {0, 0x90, 50, 9}}}},
               {{{0, 0xB0, 7, 90}, {0, 0x90, 50, 9}, {0, 0x90, 30, 100}}}},
              {"stamps keep their order",
               {{{{0, 0x90, 80, 100}, {1, 0x90, 50, 9}}}},
               {{{0, 0x90, 80, 100}, {1, 0x90, 50, 9}}}},
          });
}

// An event beyond the block stays in the input for the next block: taken there at its time, it
// leaves the module once.
TEST(FrelkSortKeyswitch, EventBeyondTheBlockIsSentOnceAtItsTime)
{
    // Time 70 is frame 6 of the second block. The first block must neither send nor lose the
    // event, and the third, empty step would show it if it were sent again.
    check(create_standard_module<FrelkSortKeyswitchModule>, {{"a note at 70 in 64-frame blocks",
                                                              {{{{70, 0x90, 50, 9}}}, {}, {}},
                                                              {{{70, 0x90, 50, 9}}}}});
}

TEST(FrelkStringMapper, OutputStaysEmpty)
{
    // The expected value is one empty list: the module has a single output and sends nothing on
    // it.
    check(create_standard_module<FrelkStringMapperModule>,
          {{"notes and controllers", {{{{0, 0x90, 60, 100}, {1, 0xB0, 7, 9}}}}, {{}}}});
}
