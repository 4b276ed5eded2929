// The second-generation chord-stroke module on a MIDI wire: plucks of one string merged within
// 80 ms (pending ones of earlier blocks included), the bass strings and note, the range ending
// at the bass string, the short stroke, direct-note plucks and the link to its detector.
#include "modular/module.h"
#include "modular/setup_messages.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/Frelk2ChordDetectorModule.h"
#include "modules/chords/FrelkChordDetectorModule.h"
#include "modules/chords/FrelkFrelkmerModule.h"
#include "tests/modules/chords/chord_midi_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Stroke2Rig : ChordMidiRig
{
    Stroke2Rig() : ChordMidiRig(create_standard_module<Frelk2FrelkmerModule>("44100 1024 fm2")) {}
    // A second-generation detector of this graph, linked, in the given playing mode.
    t_module *linkDetector(int playingMode)
    {
        t_module *d =
            midi.rig.add(create_standard_module<Frelk2ChordDetectorModule>("44100 1024 cd2"));
        t_message message{};
        message.kind = MESSAGE_MIDI_INT;
        message.id = 100;
        message.value.i = playingMode;
        d->set_parameter(d, &message);
        EXPECT_EQ(midi.dut->handle_message(midi.dut, SETUP_POINTER, (void *)d), 1);
        return d;
    }
};

MidiList plucksAt(uint32_t t, uint32_t step, std::vector<int> strings, std::vector<int> velocity)
{
    MidiList list;
    for (size_t k = 0; k < strings.size(); ++k)
        list.push_back({t + (uint32_t)k * step, 0xB6, 30 + strings[k], velocity[k]});
    return list;
}
} // namespace

// D = trunc(0.08 x 44100) = 3528 samples.
TEST(Frelk2Frelkmer, PlucksOfOneStringWithin80MsAreMerged)
{
    Stroke2Rig rig;
    rig.play({{100, 0xB6, 30, 90}, {200, 0xB6, 30, 40}});
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{100, 0xB6, 38, 0}, {200, 0xB6, 30, 90}}))
        << "one pluck at the later time with the louder velocity";

    struct Case
    {
        const char *what;
        MidiList in, out;
    };
    const Case cases[] = {
        {"4,000 samples apart both stay",
         {{100, 0xB6, 30, 90}, {4100, 0xB6, 30, 40}},
         {{100, 0xB6, 30, 90}, {4100, 0xB6, 30, 40}}},
        {"a third pluck after a merge stays",
         {{100, 0xB6, 30, 90}, {200, 0xB6, 30, 40}, {300, 0xB6, 30, 50}},
         {{200, 0xB6, 30, 90}, {300, 0xB6, 30, 50}}},
        {"other strings are apart",
         {{100, 0xB6, 30, 90}, {200, 0xB6, 31, 40}},
         {{100, 0xB6, 30, 90}, {200, 0xB6, 31, 40}}},
    };
    for (const Case &c : cases)
    {
        Stroke2Rig each;
        each.play(c.in);
        each.render(10);
        EXPECT_EQ(each.plucks(), c.out) << c.what;
    }
}

// A pluck in the next block meets the stroke's pluck of its string still pending: the earlier of
// the two goes, the pending one keeps the louder velocity.
TEST(Frelk2Frelkmer, PendingPlucksOfEarlierBlocksAreMergedToo)
{
    Stroke2Rig rig;
    rig.chord({0, 1, 2, 3, 4, 5});
    rig.play({{512, 0xB6, 16, 64}, {1100, 0xB6, 30, 100}});
    rig.render(8);
    EXPECT_EQ(rig.plucks(), plucksAt(512, 551, {5, 4, 3, 2, 1, 0}, {64, 64, 64, 64, 64, 100}));
}

TEST(Frelk2Frelkmer, BassStringsAndNoteChangeOnlyWhenTheyDiffer)
{
    struct Case
    {
        const char *what;
        MidiList in, out;
    };
    const Case cases[] = {
        {"51 with the present strings", {{10, 0xB6, 51, 0x55}}, {}},
        {"52 with the note string B holds", {{10, 0xB6, 52, 60}}, {}},
        {"52 with another note releases B's old note", {{10, 0xB6, 52, 43}}, {{10, 0x95, 60, 0}}},
        {"51 away from B releases the alternate bass there",
         {{10, 0xB6, 52, 43}, {20, 0xB6, 51, 0x34}},
         {{10, 0x95, 60, 0}, {20, 0x95, 43, 0}}},
        {"51 keeping B as one nibble releases nothing",
         {{10, 0xB6, 52, 43}, {20, 0xB6, 51, 0x54}},
         {{10, 0x95, 60, 0}}},
    };
    for (const Case &c : cases)
    {
        Stroke2Rig rig;
        rig.play(c.in);
        rig.render();
        EXPECT_EQ(rig.take(), c.out) << c.what;
    }
}

// The range is the whole guitar, ending at bass string A for three strings or more.
TEST(Frelk2Frelkmer, StrokesEndAtTheBassString)
{
    Stroke2Rig rig;
    rig.chord({0, 1, 2, 3, 4, 5});
    rig.play({{512, 0xB6, 16, 64}});
    rig.render(8);
    EXPECT_EQ(rig.plucks(), plucksAt(512, 551, {5, 4, 3, 2, 1, 0}, {64, 64, 64, 64, 64, 64}))
        << "bass string A = 5 narrows nothing";

    Stroke2Rig bass3;
    bass3.chord({0, 1, 2, 3, 4, 5});
    bass3.play({{512, 0xB6, 51, 0x33}, {600, 0xB6, 16, 64}, {5000, 0xB6, 17, 64}});
    bass3.render(12);
    MidiList expected = plucksAt(600, 551, {3, 2, 1, 0}, {64, 64, 64, 64});
    for (const Midi &e : plucksAt(5000, 551, {0, 1, 2, 3}, {64, 64, 64, 64}))
        expected.push_back(e);
    EXPECT_EQ(bass3.plucks(), expected) << "A = 3: strings 0..3, up strokes without accent";
}

// Controller 18 always plays the short stroke; a mezzo velocity softens the third string.
TEST(Frelk2Frelkmer, ShortStrokeSoftensTheLastOfThreeStrings)
{
    struct Case
    {
        int velocity;
        MidiList out;
    };
    const Case cases[] = {
        {80, plucksAt(512, 551, {5, 4, 3}, {80, 80, 32})},
        {110, plucksAt(512, 551, {5, 4, 3}, {110, 110, 110})},
        {50, plucksAt(512, 551, {5, 4}, {50, 50})},
    };
    for (const Case &c : cases)
    {
        Stroke2Rig rig;
        rig.chord({3, 4, 5});
        rig.play({{512, 0xB6, 18, c.velocity}});
        rig.render(4);
        EXPECT_EQ(rig.plucks(), c.out) << c.velocity;
    }
}

// In "Keyboard" controllers 22 and 23 pluck the highest string index holding a note.
TEST(Frelk2Frelkmer, DirectNotePlucksTakeTheHighestStringWithANote)
{
    Stroke2Rig rig;
    rig.linkDetector(0);
    rig.chord({1, 2});
    rig.render();
    rig.play({{1024, 0xB6, 22, 90}, {2000, 0xB6, 23, 80}});
    rig.render(4);
    EXPECT_EQ(rig.plucks(), (MidiList{{1024, 0xB6, 32, 90}, {2000, 0xB6, 32, 80}}));
}

// Kind 17 links only a second-generation detector of the same graph made by its class.
TEST(Frelk2Frelkmer, LinkAcceptsOnlyTheRealSecondDetectorOfItsGraph)
{
    Stroke2Rig rig;
    t_module *dut = rig.midi.dut;
    t_module *impostor = rig.midi.rig.probe("b", 0, 0);
    module_set_names(impostor, "frelk_2_chord_detector", "b");
    t_module *first =
        rig.midi.rig.add(create_standard_module<FrelkChordDetectorModule>("44100 1024 cd1"));
    Stroke2Rig other;
    t_module *elsewhere =
        other.midi.rig.add(create_standard_module<Frelk2ChordDetectorModule>("44100 1024 cd"));
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)impostor), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)first), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)elsewhere), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)nullptr), 0);
    rig.linkDetector(1);
}
