// The chord detector on a MIDI wire: the detection window, the voicings it sends (library,
// single note, slur, power chord, compact) with their bass and stroke controllers, releases and
// the pedal, triggers and keyswitches, the displays and the diagnostic lines.
#include "modular/module.h"
#include "modular/setup_messages.h"
#include "modules/chords/FrelkMidiToCvModule.h"
#include "tests/modules/chords/chord_detector_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
enum
{
    chordMode = 4,
    autoStroke = 6,
    rootPosition = 7,
    lowestFret = 26,
    omitInfo = 31,
    matching = 32,
    intervalWord = 34,
    rockOpenG = 40,
};

int count(const std::vector<std::string> &lines, const std::string &line)
{
    return (int)std::count(lines.begin(), lines.end(), line);
}

MidiList chord(uint32_t t, std::initializer_list<int> notes, int velocity = 100)
{
    MidiList list;
    for (int k : notes)
        list.push_back({t, 0x90, k, velocity});
    return list;
}
} // namespace

// With "auto_frelk" on the notes of one window give one evaluation at its end: the A-form
// barre at the third fret with the mean velocity, the bass information (bass on string 4, the
// fifth preset on the silent low string), the first string and the stroke with the velocity of
// the window's first note.
TEST(ChordDetector, WindowedChordGivesOneVoicingThenTheStroke)
{
    ChordDetectorRig rig;
    rig.set(autoStroke, 1);
    rig.play({{0, 0x90, 48, 100}, {10, 0x90, 52, 90}, {20, 0x90, 55, 80}});
    rig.render(4);
    const uint32_t end = 1102; // trunc(0.025 s x 44100)
    EXPECT_EQ(rig.take(), (MidiList{{end, 0x90, 67, 90},
                                    {end, 0x91, 64, 90},
                                    {end, 0x92, 60, 90},
                                    {end, 0x93, 55, 90},
                                    {end, 0x94, 48, 90},
                                    {end, 0xB6, 51, 5 * 16 + 4},
                                    {end, 0x95, 43, 90},
                                    {end, 0x95, 43, 0},
                                    {end, 0xB6, 53, 0},
                                    {end, 0xB6, 16, 100}}));
    EXPECT_EQ(rig.name(), "C");
    EXPECT_EQ(rig.value(intervalWord), 72.0f) << "root C counted twice: 72 + 2 x 0 x 32768";
    EXPECT_EQ(rig.value(matching), 0.0f);
    EXPECT_EQ(count(rig.detector->lines, "Displaying chord name...\n"), 1);
    EXPECT_EQ(count(rig.detector->lines, "Setting bit pattern to 72\n"), 2);
}

TEST(ChordDetector, ChordDisplayNamesAndPacksTheChord)
{
    struct Case
    {
        const char *what;
        int mode;
        std::vector<int> notes;
        std::string name;
        int word;
    };
    const std::vector<Case> cases = {
        // mask 72, root D (2 x 2048), lowest string D counted twice (2 x 2 x 32768)
        {"D in root position", 0, {50, 54, 57}, "D", 72 + 2 * 2048 + 2 * 2 * 32768},
        // mask of E G C above E is 4 + 128, root C, lowest string E once
        {"C over E, lowest note first", 1, {52, 55, 60}, "C/E", 132 + 4 * 32768},
        {"F barre", 0, {41, 45, 48}, "F", 72 + 5 * 2048 + 2 * 5 * 32768},
        // the root mode re-roots the inversion at C: a root-position voicing and mask 72
        {"C over E, root mode", 0, {52, 55, 60}, "C", 72},
    };
    for (const Case &c : cases)
    {
        ChordDetectorRig rig;
        rig.set(chordMode, (float)c.mode);
        for (int k : c.notes)
            rig.play({{0, 0x90, k, 100}});
        rig.render();
        EXPECT_EQ(rig.name(), c.name) << c.what;
        EXPECT_EQ(rig.value(intervalWord), (float)c.word) << c.what;
        EXPECT_EQ(rig.value(omitInfo), 0.0f) << c.what;
    }
}

// Without "auto_frelk" every change is evaluated one sample later; a trigger of the same time
// passes then too, after the chord's notes and bass information, and takes the stroke's place.
TEST(ChordDetector, TriggerWithoutAutoStrokeFollowsTheChordNotes)
{
    ChordDetectorRig rig;
    MidiList in = chord(0, {48, 52, 55});
    in.push_back({0, 0xB6, 20, 77});
    rig.play(in);
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{1, 0x90, 67, 100},
                                    {1, 0x91, 64, 100},
                                    {1, 0x92, 60, 100},
                                    {1, 0x93, 55, 100},
                                    {1, 0x94, 48, 100},
                                    {1, 0xB6, 51, 5 * 16 + 4},
                                    {1, 0x95, 43, 100},
                                    {1, 0x95, 43, 0},
                                    {1, 0xB6, 53, 0},
                                    {1, 0xB6, 20, 77}}));
}

// With "auto_frelk" on, the first trigger within the window is held back, restarts the window
// and goes out in the stroke's place; a second one passes at the end of the detection time.
TEST(ChordDetector, HeldBackTriggerReplacesTheAutomaticStroke)
{
    ChordDetectorRig rig;
    rig.set(autoStroke, 1);
    MidiList in = chord(0, {48, 52, 55});
    in.push_back({10, 0xB6, 20, 77});
    in.push_back({20, 0xB6, 21, 66});
    rig.play(in);
    rig.render(4);
    MidiList controllers;
    for (const Midi &e : rig.take())
        if (e.status == 0xB6)
            controllers.push_back(e);
    EXPECT_EQ(controllers, (MidiList{{1112, 0xB6, 51, 5 * 16 + 4},
                                     {1112, 0xB6, 53, 0},
                                     {1112, 0xB6, 20, 77},
                                     {1122, 0xB6, 21, 66}}));
}

TEST(ChordDetector, PassThroughTimesOfChannels7And8)
{
    ChordDetectorRig rig;
    rig.play({{100, 0xB6, 1, 64}, {200, 0x97, 3, 100}, {300, 0x92, 60, 100}, {400, 0xB6, 54, 9}});
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{101, 0xB6, 1, 64}, {200, 0x97, 3, 100}, {401, 0xB6, 54, 9}}))
        << "channel 7 one sample late, channel 8 at its time, channel 3 dropped";
}

// A release within 0.1 s of the emission evaluates again; a later one changes nothing, and
// neither does one after an emission that changed nothing.
TEST(ChordDetector, ReleasesReevaluateOnlyShortlyAfterAChange)
{
    {
        ChordDetectorRig rig;
        rig.play(chord(0, {50, 54, 57}));
        rig.render();
        rig.take();
        rig.play({{600, 0x80, 57, 0}});
        rig.render();
        const MidiList out = rig.take();
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), (Midi{601, 0x80, 69, 64})) << "string 0 lets go first";
    }
    {
        ChordDetectorRig rig;
        rig.play(chord(0, {48, 52, 55}));
        rig.render();
        rig.take();
        rig.play({{5000, 0x80, 55, 0}});
        rig.render(12);
        EXPECT_EQ(rig.take(), MidiList{});
        EXPECT_EQ(rig.detector->stringNote(3), 55);
    }
    {
        ChordDetectorRig rig;
        rig.play(chord(0, {41, 45, 48}));
        rig.render();
        rig.take();
        rig.play({{600, 0x90, 53, 100}});
        rig.render();
        EXPECT_EQ(rig.take(), (MidiList{{601, 0xB6, 51, 4 * 16 + 5}, {601, 0xB6, 53, 0}}))
            << "the same voicing again: no notes, still the bass and first string";
        EXPECT_TRUE(rig.detector->lastEmissionChangedNothing());
        rig.play({{700, 0x80, 53, 0}});
        rig.render();
        EXPECT_EQ(rig.take(), MidiList{});
    }
}

TEST(ChordDetector, PedalKeepsTheStringsUntilItLifts)
{
    ChordDetectorRig rig;
    rig.play(chord(0, {48, 52, 55}));
    rig.play({{10, 0xB0, 64, 127}, {20, 0x80, 48, 0}, {20, 0x80, 52, 0}, {20, 0x80, 55, 0}});
    rig.render();
    rig.take();
    rig.detector->lines.clear();
    rig.render();
    EXPECT_EQ(rig.take(), MidiList{});
    rig.play({{1500, 0xB0, 64, 0}});
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{1500, 0x80, 67, 64},
                                    {1500, 0x91, 64, 0},
                                    {1500, 0x92, 60, 0},
                                    {1500, 0x93, 55, 0},
                                    {1500, 0x94, 48, 0}}));
    EXPECT_EQ(count(rig.detector->lines, "Hiding chord\n"), 0);
}

// One note on the first fret: string 3 at fret 2, then its release with the pedal up hides the
// chord.
TEST(ChordDetector, SingleNoteSoundsOnItsStringAndItsReleaseHidesTheChord)
{
    ChordDetectorRig rig;
    rig.set(rootPosition, 0);
    rig.play({{0, 0x90, 52, 100}});
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{1, 0x93, 52, 100}, {1, 0xB6, 51, 3 * 17}, {1, 0xB6, 53, 3}}));
    EXPECT_EQ(rig.value(matching), 0.0f) << "Match";
    EXPECT_EQ(rig.value(lowestFret), 2.0f);
    rig.detector->lines.clear();
    rig.play({{600, 0x80, 52, 0}});
    rig.render();
    EXPECT_EQ(rig.take(), (MidiList{{601, 0x93, 52, 0}}));
    EXPECT_EQ(rig.name(), "");
    EXPECT_EQ(rig.value(matching), 0.0f);
    EXPECT_EQ(rig.value(lowestFret), 25.0f);
    EXPECT_EQ(count(rig.detector->lines, "Hiding chord\n"), 1);
}

// A whole tone above the sounding note, on the same string: the string slurs to it with the
// mean velocity (controller 44 + string with the new note's velocity instead of a stroke); its
// release slurs back.
TEST(ChordDetector, WholeToneOnTheSoundingStringSlursAndReleaseRestores)
{
    ChordDetectorRig rig;
    rig.set(autoStroke, 1);
    rig.play({{0, 0x90, 52, 100}});
    rig.render(3);
    EXPECT_EQ(rig.take(), (MidiList{{1102, 0x93, 52, 100},
                                    {1102, 0xB6, 51, 3 * 17},
                                    {1102, 0xB6, 53, 3},
                                    {1102, 0xB6, 16, 100}}));
    rig.play({{2000, 0x90, 54, 90}});
    rig.render(4);
    EXPECT_EQ(rig.take(), (MidiList{{3102, 0x93, 52, 0},
                                    {3102, 0x93, 54, 95},
                                    {3102, 0xB6, 51, 3 * 17},
                                    {3102, 0xB6, 53, 3},
                                    {3102, 0xB6, 44 + 3, 90}}));
    rig.play({{4000, 0x80, 54, 0}});
    rig.render();
    EXPECT_EQ(rig.take(),
              (MidiList{{4000, 0x93, 54, 0}, {4000, 0x93, 52, 90}, {4000, 0xB6, 44 + 3, 90}}));
}

TEST(ChordDetector, KeyswitchesChooseModeAndPosition)
{
    struct Case
    {
        const char *what;
        MidiList keyswitches;
        std::vector<int> notes;
        std::vector<int> strings; // string notes afterwards, 0 to 5
    };
    const std::vector<Case> cases = {
        {"no keyswitch: A-form barre", {}, {48, 52, 55}, {67, 64, 60, 55, 48, -1}},
        {"note 1: open C", {{0, 0x97, 1, 100}}, {48, 52, 55}, {64, 60, 55, 52, 48, -1}},
        {"note 4 at 35: third position", {{0, 0x97, 4, 35}}, {52}, {-1, -1, -1, -1, 52, -1}},
        {"note 4 at 95: root_position", {{0, 0x97, 4, 95}}, {52}, {-1, -1, -1, 52, -1, -1}},
    };
    for (const Case &c : cases)
    {
        ChordDetectorRig rig;
        rig.play(c.keyswitches);
        rig.render();
        for (int k : c.notes)
            rig.play({{600, 0x90, k, 100}});
        rig.render();
        std::vector<int> strings;
        for (int s = 0; s < 6; ++s)
            strings.push_back(rig.detector->stringNote(s));
        EXPECT_EQ(strings, c.strings) << c.what;
    }
}

TEST(ChordDetector, FallbackVoicings)
{
    struct Case
    {
        const char *what;
        int mode;
        bool rock;
        std::vector<int> notes;
        std::vector<int> strings;
        int matching;
    };
    const std::vector<Case> cases = {
        {"power chord of C with its octave", 5, false, {48, 52, 55}, {-1, -1, 60, 55, 48, -1}, 0},
        {"compact voicing of a cluster", 0, false, {48, 49, 50, 51}, {-1, 62, 61, 51, 48, -1}, 1},
        {"rock open G", 3, true, {43, 47, 50, 55, 59, 67}, {67, 62, 55, 50, 47, 43}, 0},
    };
    for (const Case &c : cases)
    {
        ChordDetectorRig rig;
        rig.set(chordMode, (float)c.mode);
        rig.set(rockOpenG, c.rock ? 1.0f : 0.0f);
        for (int k : c.notes)
            rig.play({{0, 0x90, k, 100}});
        rig.render();
        std::vector<int> strings;
        for (int s = 0; s < 6; ++s)
            strings.push_back(rig.detector->stringNote(s));
        EXPECT_EQ(strings, c.strings) << c.what;
        EXPECT_EQ(rig.value(matching), (float)c.matching) << c.what;
    }
}

// A voicing high up can reach past note 127 (the compact voicing of a G at 115 puts 131 on the
// top string): that string stays silent rather than sending a data byte out of range; a note
// byte above 127 coming in is ignored.
TEST(ChordDetector, NoNoteOutsideTheMidiRangeGoesOutOrIsHeld)
{
    ChordDetectorRig rig;
    rig.play(chord(0, {115, 119, 122}));
    rig.play({{0, 0x90, 200, 100}});
    rig.render();
    int highest = 0;
    for (const Midi &e : rig.take())
        if ((e.status & 0xF0) == 0x90 || (e.status & 0xF0) == 0x80)
            highest = std::max(highest, e.data1);
    EXPECT_EQ(highest, 127);
    EXPECT_EQ(rig.detector->stringNote(0), -1);
    EXPECT_EQ(rig.detector->stringNote(1), 127);
}

// Kind 17 only answers for a live MIDI-to-control module of this graph: exactly that type and
// class.
TEST(ChordDetector, MidiToControlLinkAcceptsOnlyThatModuleOfItsGraph)
{
    ChordDetectorRig rig;
    t_module *real = rig.midi.rig.add(create_standard_module<FrelkMidiToCvModule>("44100 1024 a"));
    ASSERT_NE(real, nullptr);
    t_module *impostor = rig.midi.rig.probe("b", 0, 0);
    module_set_names(impostor, "frelk_midi_to_cv", "b");
    t_module *longer = rig.midi.rig.probe("c", 0, 0);
    module_set_names(longer, "frelk_midi_to_cv_2", "c");
    ModuleRig other;
    t_module *elsewhere = other.add(create_standard_module<FrelkMidiToCvModule>("44100 1024 d"));
    t_module *dut = rig.midi.dut;
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)real), 1);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)impostor), 0) << "another class";
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)longer), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)elsewhere), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_POINTER, (void *)nullptr), 0);
    EXPECT_EQ(dut->handle_message(dut, SETUP_MODULE_MODE, "frelk_midi_to_cv"), 0);
}

TEST(ChordDetector, SetupNumbersTheGenerationAndShowsTheMovableDiagram)
{
    ChordDetectorRig rig;
    EXPECT_EQ(rig.detector->generation(), 1);
    EXPECT_EQ(rig.value(33), 1.0f);
    rig.set(chordMode, 2);
    EXPECT_EQ(rig.value(33), 0.0f);
    rig.set(chordMode, 4);
    EXPECT_EQ(rig.value(33), 1.0f);
}
