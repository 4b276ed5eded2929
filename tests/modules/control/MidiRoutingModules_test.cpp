// The MIDI routing modules on a MIDI wire: tables of events in and the events each output
// brings, for the prepared input, the mergers, the channel selector, the cleaner, the split, the
// All Notes Off and All Sound Off expanders and the damper pedal.
#include "modular/type_repository_interfaces.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/MidiAllNotesOff.h"
#include "modules/control/MidiAllSoundOff.h"
#include "modules/control/MidiChannelSelector.h"
#include "modules/control/MidiDamperPedal.h"
#include "modules/control/MidiMerger4Module.h"
#include "modules/control/MidiMergerModule.h"
#include "modules/control/MidiPreparedInput.h"
#include "modules/control/MidiRawToCleanModule.h"
#include "modules/control/MidiSplitModule.h"
#include "tests/modules/control/midi_rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Drives the routing modules through tables: a case names a creator, a list of steps and the event
// list expected from each output. A step holds the events and parameter settings of one 64-frame
// block, and its times count from the start of the case, so events of the second step begin at 64.
// Output lists are compared whole, so order, inserted events and the extra byte all count. Modules
// that read the bus, and the mergers with their several inputs, are driven through a rig directly.
struct Case
{
    const char *name;
    module_creator creator;
    std::vector<MidiStep> steps;
    std::vector<MidiList> out;
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(run_midi_steps(c.creator, c.steps), c.out) << c.name;
}
} // namespace

TEST(MidiRoutingModules, CleanersTable)
{
    // With every channel let through, a second note 60 ends the first one, and both inserted
    // events carry extra 1. The release at 2 is swallowed because one of the two keys is still
    // down; the one at 3 ends the note. With a channel chosen, 0xF0 messages are filtered by the
    // channel in their first data byte: 0x82 becomes 0x80 and 0x81 is dropped. Changing to a
    // channel sends All Notes Off at the start of that block, ahead of its events.
    const module_creator selector = create_standard_module<MidiChannelSelector>;
    // The cleaner works on sounding notes whatever their channel: note 60 from channel 4 ends the
    // one from channel 1, and both leave on channel 1. Pedal events do not appear in the output,
    // only their effect: 60, released at 2, ends at 10. Notes ended by controller 123 or 120 are
    // forgotten, so the release of 67 at 8 brings nothing.
    const module_creator clean = create_standard_module<MidiRawToCleanModule>;
    check({
        {"channel selector, every channel: stacked notes become separate notes",
         selector,
         {{{{0, 0x90, 60, 100}, {1, 0x91, 60, 90}, {2, 0x80, 60, 64}, {3, 0x81, 60, 64}}}},
         {{{0, 0x90, 60, 100}, {1, 0x80, 60, 64, 1}, {1, 0x90, 60, 90, 1}, {3, 0x80, 60, 64}}}},
        {"channel selector on channel 3 moves it to channel 1 and drops the others",
         selector,
         {{{{0, 0x92, 60, 100},
            {1, 0x90, 61, 100},
            {2, 0xB2, 7, 99},
            {3, 0xF0, 0x82, 5},
            {4, 0xF0, 0x81, 6},
            {5, 0xF8, 0, 0}},
           {{2, 3.0f}}}},
         {{{0, 0xB0, 123, 0, 2},
           {0, 0x90, 60, 100},
           {2, 0xB0, 7, 99},
           {3, 0xF0, 0x80, 5},
           {5, 0xF8, 0, 0}}}},
        {"channel selector: from 3 to 5 sends All Notes Off, to 0 nothing",
         selector,
         {{{}, {{2, 3.0f}}}, {{}, {{2, 5.0f}}}, {{}, {{2, 0.0f}}}, {{}}},
         {{{0, 0xB0, 123, 0, 2}, {64, 0xB0, 123, 0, 2}}}},
        {"raw to clean: the damper swallows note-offs and ends the notes when it rises",
         clean,
         {{{{0, 0x90, 60, 100},
            {1, 0xB0, 64, 127},
            {2, 0x80, 60, 64},
            {3, 0x90, 62, 100},
            {10, 0xB0, 64, 0},
            {11, 0x80, 62, 64}}}},
         {{{0, 0x90, 60, 100}, {3, 0x90, 62, 100}, {10, 0x80, 60, 64}, {11, 0x80, 62, 64}}}},
        {"raw to clean: a repeated note is ended first; 120 and 123 end notes and do not pass",
         clean,
         {{{{0, 0x90, 60, 100},
            {1, 0x93, 60, 90},
            {2, 0x90, 64, 100},
            {5, 0xB0, 123, 0},
            {6, 0x90, 67, 100},
            {7, 0xB5, 120, 0},
            {8, 0x80, 67, 64},
            {9, 0xB0, 7, 1}}}},
         {{{0, 0x90, 60, 100},
           {1, 0x80, 60, 64},
           {1, 0x90, 60, 90},
           {2, 0x90, 64, 100},
           {5, 0x80, 60, 64},
           {5, 0x80, 64, 64},
           {6, 0x90, 67, 100},
           {7, 0x80, 67, 64},
           {9, 0xB0, 7, 1}}}},
        {"raw to clean on channel 2: a channel change ends the notes at the next block",
         clean,
         {{{{0, 0x91, 60, 100}, {1, 0x90, 61, 100}}, {{1, 2.0f}}}, {{}, {{1, 3.0f}}}},
         {{{0, 0x90, 60, 100}, {64, 0x80, 60, 64}}}},
    });
}

TEST(MidiRoutingModules, ExpandersAndPedalTable)
{
    // Controller 123 is passed on behind the note-offs it produces, so a receiver that ignores it
    // still sees the notes end. Controller 120 gets no such treatment from this module.
    const module_creator notesOff = create_standard_module<MidiAllNotesOff>;
    // The expansion covers the controller's own channel: 60 and 64 on channel 3 are ended in
    // rising order, while 67 on channel 1 is left sounding. Afterwards the key's own release of 60
    // still passes, but that of 65, which was not played, is dropped.
    const module_creator soundOff = create_standard_module<MidiAllSoundOff>;
    // The pedal is followed by channel, so the pedal-up on channel 2 at time 3 frees nothing; the
    // one on channel 1 at 9 does, and the later release at 10 is then dropped. A pedal value of
    // 100 counts as down. Striking 60 again while the pedal holds it gives an off and an on in the
    // same sample, in that order, both with extra 1.
    const module_creator damper = create_standard_module<MidiDamperPedal>;
    check({
        {"all sound off: note-offs with extra 2 ahead of controller 120; 123 passes alone",
         soundOff,
         {{{{0, 0x92, 60, 100},
            {1, 0x92, 64, 100},
            {2, 0x90, 67, 100},
            {5, 0xB2, 123, 0},
            {6, 0xB2, 120, 0},
            {7, 0x82, 60, 64},
            {8, 0x82, 65, 64}}}},
         {{{0, 0x92, 60, 100},
           {1, 0x92, 64, 100},
           {2, 0x90, 67, 100},
           {5, 0xB2, 123, 0},
           {6, 0x82, 60, 64, 2},
           {6, 0x82, 64, 64, 2},
           {6, 0xB2, 120, 0},
           {7, 0x82, 60, 64}}}},
        {"all notes off: controller 123 expands with extra 0, 120 passes alone",
         notesOff,
         {{{{0, 0x90, 60, 100}, {4, 0xB0, 120, 0}, {5, 0xB0, 123, 0}, {6, 0xFE, 0, 0}}}},
         {{{0, 0x90, 60, 100},
           {4, 0xB0, 120, 0},
           {5, 0x80, 60, 64},
           {5, 0xB0, 123, 0},
           {6, 0xFE, 0, 0}}}},
        {"damper pedal: a note released under the pedal ends when it rises",
         damper,
         {{{{0, 0x90, 60, 100},
            {1, 0xB0, 64, 127},
            {2, 0x80, 60, 64},
            {3, 0xB1, 64, 0},
            {9, 0xB0, 64, 0},
            {10, 0x80, 60, 64}}}},
         {{{0, 0x90, 60, 100}, {9, 0x80, 60, 64}}}},
        {"damper pedal: striking a sounding note ends it first; a note-on under the pedal is "
         "marked",
         damper,
         {{{{0, 0x90, 60, 100},
            {1, 0xB0, 64, 100},
            {2, 0x80, 60, 64},
            {3, 0x90, 60, 90},
            {4, 0xE0, 0, 70}}}},
         {{{0, 0x90, 60, 100}, {3, 0x80, 60, 64, 1}, {3, 0x90, 60, 90, 1}, {4, 0xE0, 0, 70}}}},
    });
}

TEST(MidiRoutingModules, SplitTable)
{
    // Outputs where bend and damper are not switched on start with rest values: bend at its centre
    // (0, 0x40) and controller 64 at 0. Note-offs go to both outputs, so a release reaches the
    // side that got its note even when the split has moved in between.
    const module_creator split = create_standard_module<MidiSplitModule>;
    // Both settings are needed: the case that gives just the split note still sends note 59 to
    // both outputs.
    const std::vector<std::pair<int, float>> splitAt60 = {{MidiSplitModule::noteSplitId, 60.0f},
                                                          {MidiSplitModule::noteSplitOnId, 1.0f}};
    // With bend source 2 the channel pressure takes the bend's role: it goes to the output
    // switched on for it, its rest value with direction 2 is 64, and real bend events pass to both
    // outputs. Switching the bend off for output 1 in the third step sends that rest value at 128.
    // Source 40 selects controller 37: its events go to output 2 alone, while note 37 is below the
    // split and goes to output 1.
    check({
        {"notes below the split to output 1, the others to 2, note-offs to both",
         split,
         {{{}}, {{{64, 0x90, 59, 100}, {65, 0x90, 60, 100}, {66, 0x80, 59, 64}}, splitAt60}},
         {{{0, 0xE0, 0, 0x40}, {0, 0xB0, 64, 0}, {64, 0x90, 59, 100}, {66, 0x80, 59, 64}},
          {{0, 0xE0, 0, 0x40}, {0, 0xB0, 64, 0}, {65, 0x90, 60, 100}, {66, 0x80, 59, 64}}}},
        {"without splitting every note goes to both",
         split,
         {{{{0, 0x90, 59, 100}}, {{MidiSplitModule::noteSplitId, 60.0f}}}},
         {{{0, 0xE0, 0, 0x40}, {0, 0xB0, 64, 0}, {0, 0x90, 59, 100}},
          {{0, 0xE0, 0, 0x40}, {0, 0xB0, 64, 0}, {0, 0x90, 59, 100}}}},
        {"bend and damper go where they are switched; switching one off sends its rest value",
         split,
         {{{},
           {{MidiSplitModule::pitchbendAId, 1.0f},
            {MidiSplitModule::damperBId, 1.0f},
            {MidiSplitModule::bendSourceId, 2.0f},
            {MidiSplitModule::bendDirectionId, 2.0f}}},
          {{{64, 0xD0, 30, 0}, {65, 0xB0, 64, 127}, {66, 0xE0, 0, 80}}},
          {{}, {{MidiSplitModule::pitchbendAId, 0.0f}}}},
         {{{0, 0xB0, 64, 0}, {64, 0xD0, 30, 0}, {66, 0xE0, 0, 80}, {128, 0xD0, 64, 0}},
          {{0, 0xD0, 64, 0}, {65, 0xB0, 64, 127}, {66, 0xE0, 0, 80}}}},
        {"a bend source or direction beyond the int range saturates: no source, no rest value",
         split,
         {{{{0, 0xE0, 0, 80}},
           {{MidiSplitModule::bendSourceId, 1e30f}, {MidiSplitModule::bendDirectionId, -1e30f}}}},
         {{{0, 0xB0, 64, 0}, {0, 0xE0, 0, 80}}, {{0, 0xB0, 64, 0}, {0, 0xE0, 0, 80}}}},
        {"a controller as the bend source; a note of that number is still a note",
         split,
         {{{}, {{MidiSplitModule::bendSourceId, 40.0f}, {MidiSplitModule::pitchbendBId, 1.0f}}},
          {{{64, 0x90, 37, 100}, {65, 0xB0, 37, 90}}, splitAt60}},
         {{{0, 0xB0, 37, 0}, {0, 0xB0, 64, 0}, {64, 0x90, 37, 100}},
          {{0, 0xB0, 64, 0}, {65, 0xB0, 37, 90}}}},
    });
}

TEST(MidiRoutingModules, InputsAndMergersTable)
{
    // The prepared input reads the bus: two note-ons of one note become on, off (extra 1), on.
    MidiRig prepared(create_standard_module<MidiPreparedInput>("44100 1024 in"));
    // Unlike in the channel selector, the first release, at 2, ends the note and the one at 3 is
    // dropped. The note on channel 2 keeps its channel and does not end anything on channel 1.
    for (const Midi &e : {Midi{0, 0x90, 60, 100}, Midi{1, 0x90, 60, 90}, Midi{2, 0x80, 60, 64},
                          Midi{3, 0x80, 60, 64}, Midi{4, 0x91, 60, 64}})
        prepared.busPlay(e.time, e.status, e.data1, e.data2);
    prepared.render(64);
    EXPECT_EQ(prepared.events[0], (MidiList{{0, 0x90, 60, 100},
                                            {1, 0x80, 60, 64, 1},
                                            {1, 0x90, 60, 90},
                                            {2, 0x80, 60, 64},
                                            {4, 0x91, 60, 64}}));

    // Mergers: lower inputs first at equal times, extra byte and value cleared.
    for (const module_creator creator :
         {create_standard_module<MidiMergerModule>, create_standard_module<MidiMerger4Module>})
    {
        MidiRig rig(creator("44100 1024 merge"));
        MidiList expected;
        // The inputs are filled from the last to the first, so the expected rising order cannot
        // come from the order of the calls. Extra 3 goes in and must come out as 0.
        for (int k = rig.dut->num_inputs; k >= 1; --k)
        {
            rig.play(k, 5, 0x90, 60 + k, 100, 3);
            // Time 70 lies in the second block, so this event must wait through the first render
            // and come out in the next.
            rig.play(k, 70, 0x80, 60 + k, 64);
        }
        for (int k = 1; k <= rig.dut->num_inputs; ++k)
            expected.push_back({5, 0x90, 60 + k, 100});
        for (int k = 1; k <= rig.dut->num_inputs; ++k)
            expected.push_back({70, 0x80, 60 + k, 64});
        rig.render(64);
        rig.render(64);
        EXPECT_EQ(rig.events[0], expected) << rig.dut->num_inputs;
    }
}

// Data bytes from hosts are not checked: note numbers 128 to 255 must never index the 128-note
// tables; such note events are dropped and the tables stay as they were.
TEST(MidiRoutingModules, NoteNumbersAbove127TouchNoTable)
{
    const struct
    {
        const char *type;
        module_creator creator;
    } types[] = {
        {"midi_channel_selector", create_standard_module<MidiChannelSelector>},
        {"midi_raw_to_clean", create_standard_module<MidiRawToCleanModule>},
        {"midi_all_notes_off", create_standard_module<MidiAllNotesOff>},
        {"midi_all_sound_off", create_standard_module<MidiAllSoundOff>},
        {"midi_damper_pedal", create_standard_module<MidiDamperPedal>},
    };
    for (const auto &t : types)
    {
        // Controllers 120 and 123 and the pedal-up make these modules release the notes they hold,
        // so a note 200 or 255 taken as sounding would come out as a note-off.
        const std::vector<MidiList> out = run_midi_steps(t.creator, {{{{0, 0x90, 200, 100},
                                                                       {1, 0x80, 200, 64},
                                                                       {2, 0x90, 255, 1},
                                                                       {3, 0xB0, 120, 0},
                                                                       {4, 0xB0, 123, 0},
                                                                       {5, 0xB0, 64, 0}}}});
        for (const Midi &e : out[0])
            EXPECT_FALSE((e.status & 0xE0) == 0x80 && e.data1 > 127) << t.type << ' ' << e;
    }
    MidiRig prepared(create_standard_module<MidiPreparedInput>("44100 1024 in"));
    prepared.busPlay(0, 0x90, 128, 100);
    // Sent twice because a repeated note makes this module insert a release, which must not happen
    // for 128 either.
    prepared.busPlay(1, 0x90, 128, 100);
    prepared.render(64);
    EXPECT_TRUE(prepared.events[0].empty());
}
