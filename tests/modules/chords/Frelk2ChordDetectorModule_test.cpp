// The second-generation chord detector on a MIDI wire: notes placed string by string in
// "Keyboard" with their plucks and slurs, the window of each playing mode, the release under the
// old mode on a change through "Keyboard", keyswitches passed without effect, the bass note after
// every bass information, the displays and the kind-17 link to it.
#include "modular/module.h"
#include "modular/setup_messages.h"
#include "tests/modules/chords/chord_detector_rig.h"

#include <gtest/gtest.h>

namespace
{
enum
{
    detectionTime = 1,
    matching = 32,
    intervalWord = 34,
    playingMode = 100,
    chordMode = 101,
    autoStroke = 103,
};

enum
{
    keyboard = 0,
    guitarist = 1,
    loops = 2,
};

// C major at the third fret (A form) at time t: string notes, then the bass information with the
// alternate bass (the fifth, 43, on the silent low string) and the first string.
MidiList cMajorBarre(uint32_t t, int velocity)
{
    return {{t, 0x90, 67, velocity}, {t, 0x91, 64, velocity}, {t, 0x92, 60, velocity},
            {t, 0x93, 55, velocity}, {t, 0x94, 48, velocity}, {t, 0xB6, 51, 5 * 16 + 4},
            {t, 0xB6, 52, 43},       {t, 0xB6, 53, 0}};
}
} // namespace

// Each note of "Keyboard" goes to a string of its own after its window (0.025 s) and is plucked
// there with its own velocity; the note events carry the mean velocity of the held notes. No
// library is searched, so nothing matches, and no bass information goes out.
TEST(ChordDetector2, KeyboardPlacesEachNoteOnAStringOfItsOwnAndPlucksIt)
{
    ChordDetector2Rig rig;
    EXPECT_EQ(rig.detector->generation(), 2);
    rig.play({{0, 0x90, 48, 100}, {3000, 0x90, 52, 90}, {6000, 0x90, 55, 80}});
    rig.render(16);
    EXPECT_EQ(rig.take(), (MidiList{{1102, 0x94, 48, 100},
                                    {1102, 0xB6, 53, 4},
                                    {1102, 0xB6, 34, 100},
                                    {4102, 0x93, 52, 95},
                                    {4102, 0xB6, 53, 3},
                                    {4102, 0xB6, 33, 90},
                                    {7102, 0x92, 55, 90},
                                    {7102, 0xB6, 53, 2},
                                    {7102, 0xB6, 32, 80}}));
    EXPECT_EQ(rig.value(matching), 1.0f) << "No Match";
}

// A note one or two semitones from a sounding string slurs on it; releasing it returns the string
// to the note it came from with a slur, then the bass information of the string left.
TEST(ChordDetector2, KeyboardSlursNearNotesAndReturnsOnTheirRelease)
{
    ChordDetector2Rig rig;
    rig.play({{0, 0x90, 55, 100}, {3000, 0x90, 57, 70}, {6000, 0x80, 57, 64}});
    rig.render(16);
    EXPECT_EQ(rig.take(), (MidiList{{1102, 0x93, 55, 100},
                                    {1102, 0xB6, 53, 3},
                                    {1102, 0xB6, 33, 100},
                                    {4102, 0x93, 55, 0},
                                    {4102, 0x93, 57, 85},
                                    {4102, 0xB6, 53, 3},
                                    {4102, 0xB6, 47, 70},
                                    {6000, 0x93, 57, 0},
                                    {6000, 0x93, 55, 70},
                                    {6000, 0xB6, 51, 3 * 17},
                                    {6000, 0xB6, 52, 55},
                                    {6000, 0xB6, 53, 3},
                                    {6000, 0xB6, 47, 70}}));
    rig.play({{9000, 0x80, 55, 64}});
    rig.render(4);
    EXPECT_EQ(rig.take(), (MidiList{{9000, 0x93, 55, 0}}));
    EXPECT_EQ(rig.name(), "") << "no note held: no chord shown";
}

// Within 0.02 s of the string's last pluck the same step plucks instead of slurring.
TEST(ChordDetector2, KeyboardSlurSoonAfterAPluckPlucks)
{
    ChordDetector2Rig rig;
    rig.set(detectionTime, 0.001f); // a window of 44 samples
    rig.play({{0, 0x90, 55, 100}, {100, 0x90, 57, 70}});
    rig.render(2);
    EXPECT_EQ(rig.take(), (MidiList{{44, 0x93, 55, 100},
                                    {44, 0xB6, 53, 3},
                                    {44, 0xB6, 33, 100},
                                    {144, 0x93, 55, 0},
                                    {144, 0x93, 57, 85},
                                    {144, 0xB6, 53, 3},
                                    {144, 0xB6, 33, 70}}));
}

// "Loops" uses no window even with "auto_frelk" on: the chord one sample after its notes, a
// trigger passed one sample late and no automatic stroke; "Guitarist" with "auto_frelk" on waits
// for the window and strokes.
TEST(ChordDetector2, LoopsEvaluatesAfterOneSampleWithoutAStroke)
{
    ChordDetector2Rig rig;
    rig.set(playingMode, loops);
    rig.set(autoStroke, 1);
    rig.play({{0, 0x90, 48, 100}, {0, 0x90, 52, 100}, {0, 0x90, 55, 100}, {0, 0xB6, 20, 99}});
    rig.render();
    MidiList expected = cMajorBarre(1, 100);
    expected.push_back({1, 0xB6, 20, 99});
    EXPECT_EQ(rig.take(), expected);

    ChordDetector2Rig windowed;
    windowed.set(playingMode, guitarist);
    windowed.set(autoStroke, 1);
    windowed.play({{0, 0x90, 48, 100}, {0, 0x90, 52, 100}, {0, 0x90, 55, 100}});
    windowed.render(4);
    expected = cMajorBarre(1102, 100);
    expected.push_back({1102, 0xB6, 16, 100});
    EXPECT_EQ(windowed.take(), expected);
}

// Channel-8 keyswitches (movable-lowest, open-lowest, drop, fret position 3) pass through and
// leave the voicing as it is.
TEST(ChordDetector2, KeyswitchesOnChannel8ChangeNothing)
{
    ChordDetector2Rig rig;
    rig.set(playingMode, guitarist);
    rig.play({{0, 0x97, 0, 100}, {0, 0x97, 1, 100}, {0, 0x97, 2, 100}, {0, 0x97, 4, 35}});
    rig.play({{10, 0x90, 48, 100}, {10, 0x90, 52, 100}, {10, 0x90, 55, 100}});
    rig.render();
    MidiList expected = {{0, 0x97, 0, 100}, {0, 0x97, 1, 100}, {0, 0x97, 2, 100}, {0, 0x97, 4, 35}};
    for (const Midi &e : cMajorBarre(11, 100))
        expected.push_back(e);
    EXPECT_EQ(rig.take(), expected);
}

// Changing from "Guitarist" to "Keyboard" lets go of the held chord under the Guitarist rules at
// the next block's start (the hide one sample later, with the alternate bass of the silent
// string); the notes still held are not played again.
TEST(ChordDetector2, ChangeIntoKeyboardReleasesUnderTheOldMode)
{
    ChordDetector2Rig rig;
    rig.set(playingMode, guitarist);
    rig.play({{0, 0x90, 48, 100}, {0, 0x90, 52, 100}, {0, 0x90, 55, 100}});
    rig.render();
    EXPECT_EQ(rig.take(), cMajorBarre(1, 100));
    rig.set(playingMode, keyboard);
    rig.render(4);
    EXPECT_EQ(rig.take(), (MidiList{{513, 0x80, 67, 64},
                                    {513, 0x91, 64, 0},
                                    {513, 0x92, 60, 0},
                                    {513, 0x93, 55, 0},
                                    {513, 0x94, 48, 0},
                                    {513, 0x95, 43, 0}}));
    EXPECT_EQ(rig.name(), "");
}

// The packed word counts the lowest string's pitch class once, and nothing is printed.
TEST(ChordDetector2, ChordDisplayCountsTheLowestStringOnce)
{
    ChordDetector2Rig rig;
    rig.set(playingMode, guitarist);
    rig.play({{0, 0x90, 50, 100}, {0, 0x90, 54, 100}, {0, 0x90, 57, 100}});
    rig.render();
    EXPECT_EQ(rig.name(), "D");
    EXPECT_EQ(rig.value(intervalWord), (float)(72 + 2 * 2048 + 2 * 32768));
    EXPECT_EQ(rig.value(matching), 0.0f);
}

// A two-string voicing lets go of a released note's string at once; the bass information of the
// string left carries its note.
TEST(ChordDetector2, TwoStringReleaseSendsTheBassNoteAfterTheBassInformation)
{
    ChordDetector2Rig rig;
    rig.set(playingMode, guitarist);
    rig.play({{0, 0x90, 48, 100}, {0, 0x90, 55, 100}, {2000, 0x80, 55, 64}});
    rig.render(8);
    EXPECT_EQ(rig.take(), (MidiList{{1, 0x93, 55, 100},
                                    {1, 0x94, 48, 100},
                                    {1, 0xB6, 51, 5 * 16 + 4},
                                    {1, 0xB6, 52, 43},
                                    {1, 0xB6, 53, 3},
                                    {2000, 0x93, 55, 0},
                                    {2000, 0xB6, 51, 4 * 17},
                                    {2000, 0xB6, 52, 48},
                                    {2000, 0xB6, 53, 4}}));
}

// In "Keyboard" the pedal keeps released notes sounding; lifting it lets go of every string
// whose note is no longer held, while a held note keeps its string.
TEST(ChordDetector2, KeyboardPedalReleaseLetsGoOfUnheldStringsOnly)
{
    ChordDetector2Rig rig;
    rig.play({{0, 0xB0, 64, 127},
              {0, 0x90, 48, 100},
              {2000, 0x90, 52, 90},
              {4000, 0x80, 48, 64},
              {8000, 0xB0, 64, 0}});
    rig.render(20);
    EXPECT_EQ(rig.take(), (MidiList{{1102, 0x94, 48, 100},
                                    {1102, 0xB6, 53, 4},
                                    {1102, 0xB6, 34, 100},
                                    {3102, 0x93, 52, 95},
                                    {3102, 0xB6, 53, 3},
                                    {3102, 0xB6, 33, 90},
                                    {5102, 0xB6, 53, 3},
                                    {8000, 0x94, 48, 0}}));
    EXPECT_EQ(rig.detector->stringNote(3), 52);
}

// A chord found without its fifth gets it: the root modes voice the completed chord (and show
// its mask under the chord's name), the power chord plays root, fifth and octave.
TEST(ChordDetector2, ChordWithoutItsFifthIsPlayedWithIt)
{
    struct Case
    {
        const char *what;
        int mode;
        MidiList out;
        int word;
    };
    const Case cases[] = {
        {"Movable-Root: C7 with its fifth",
         0,
         {{1, 0x90, 67, 100},
          {1, 0x91, 64, 100},
          {1, 0x92, 58, 100},
          {1, 0x93, 55, 100},
          {1, 0x94, 48, 100},
          {1, 0xB6, 51, 5 * 16 + 4},
          {1, 0xB6, 52, 43},
          {1, 0xB6, 53, 0}},
         8 + 64 + 512},
        {"Powerchord: 48, 55, 60",
         5,
         {{1, 0x92, 60, 100},
          {1, 0x93, 55, 100},
          {1, 0x94, 48, 100},
          {1, 0xB6, 51, 5 * 16 + 4},
          {1, 0xB6, 52, 43},
          {1, 0xB6, 53, 2}},
         64},
    };
    for (const Case &c : cases)
    {
        ChordDetector2Rig rig;
        rig.set(playingMode, guitarist);
        rig.set(chordMode, (float)c.mode);
        rig.play({{0, 0x90, 48, 100}, {0, 0x90, 52, 100}, {0, 0x90, 58, 100}});
        rig.render();
        EXPECT_EQ(rig.take(), c.out) << c.what;
        EXPECT_EQ(rig.name(), "C7") << c.what;
        EXPECT_EQ(rig.value(intervalWord), (float)c.word) << c.what;
    }
}

// A compact voicing (no library voicing fits 52, 53, 58) roots on string 3 only in Drop-Lowest;
// Movable-Lowest roots it on string 4 with strings 3, 2 and 1 above (here with the fifth 60 of
// the chord found, which lacked it).
TEST(ChordDetector2, CompactVoicingRootsOnString3OnlyInDropLowest)
{
    struct Case
    {
        int mode;
        MidiList out;
    };
    const Case cases[] = {
        {1,
         {{1, 0x91, 65, 100},
          {1, 0x92, 60, 100},
          {1, 0x93, 58, 100},
          {1, 0x94, 52, 100},
          {1, 0xB6, 51, 4 * 17},
          {1, 0xB6, 52, 52},
          {1, 0xB6, 53, 1}}},
        {4,
         {{1, 0x90, 65, 100},
          {1, 0x91, 64, 100},
          {1, 0x92, 58, 100},
          {1, 0x93, 52, 100},
          {1, 0xB6, 51, 3 * 17},
          {1, 0xB6, 52, 52},
          {1, 0xB6, 53, 0}}},
    };
    for (const Case &c : cases)
    {
        ChordDetector2Rig rig;
        rig.set(playingMode, guitarist);
        rig.set(chordMode, (float)c.mode);
        rig.play({{0, 0x90, 52, 100}, {0, 0x90, 53, 100}, {0, 0x90, 58, 100}});
        rig.render();
        EXPECT_EQ(rig.take(), c.out) << c.mode;
        EXPECT_EQ(rig.value(matching), 1.0f) << "No Match";
    }
}

// Kind 17 names the detector to others only as a module of their own graph made by this class.
TEST(ChordDetector2, LinkAcceptsOnlyTheRealDetectorOfTheSameGraph)
{
    ChordDetector2Rig rig;
    t_module *owner = rig.midi.rig.probe("owner", 0, 0);
    t_module *impostor = rig.midi.rig.probe("b", 0, 0);
    module_set_names(impostor, "frelk_2_chord_detector", "b");
    ChordDetector2Rig other;
    ChordDetectorRig first;
    EXPECT_EQ(Frelk2ChordDetectorModule::linked(owner, rig.midi.dut), rig.detector);
    EXPECT_EQ(Frelk2ChordDetectorModule::linked(owner, impostor), nullptr);
    EXPECT_EQ(Frelk2ChordDetectorModule::linked(owner, other.midi.dut), nullptr);
    EXPECT_EQ(Frelk2ChordDetectorModule::linked(first.midi.rig.root, first.midi.dut), nullptr);
    EXPECT_EQ(Frelk2ChordDetectorModule::linked(owner, nullptr), nullptr);
    EXPECT_EQ(Frelk2ChordDetectorModule::linked(nullptr, rig.midi.dut), nullptr);
}
