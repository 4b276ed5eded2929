// The chord model: intervals and names from a definition, the derived chords and the
// interval-list operations.
#include "modules/chords/Chord.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Intervals = std::vector<int32_t>;
const int X = kUnplayedFret;

// A refused definition is reported as a failure here, but the test goes on with the chord as it
// stands.
Chord defined(int quality, int seventh, int added1, int added2, bool hasFifth = true)
{
    Chord c;
    EXPECT_TRUE(c.setFull(quality, seventh, added1, added2, hasFifth));
    return c;
}

// Takes six frets from string 6 to string 1 and makes a relative shape.
ChordShape shape(int rootString, std::vector<int> f)
{
    ChordShape s;
    s.set(rootString, f[0], f[1], f[2], f[3], f[4], f[5], false, 0);
    return s;
}
} // namespace

TEST(Chord, DefinitionGivesIntervalsAndName)
{
    // The rows cover the less obvious rules. An altered fifth replaces the 7, as in {4, 6}, and
    // giving it twice keeps both copies. The same seventh value 1 yields 10 for most qualities
    // here but 9 for the diminished one. Dropping the fifth changes the intervals but not the
    // name.
    const struct
    {
        int quality, seventh, added1, added2;
        bool hasFifth;
        Intervals intervals;
        const char *name;
    } cases[] = {
        {0, 0, 0, 0, true, {4, 7}, "C"},
        {2, 0, 0, 0, true, {7}, "C5"},
        {2, 1, 0, 0, true, {7, 10}, "C7"},
        {0, 1, 0, 0, true, {4, 7, 10}, "C7"},
        {0, 0, 1, 0, true, {4, 6}, "C(b5)"},
        {0, 1, 1, 1, true, {4, 6, 6, 10}, "C7b5b5"},
        {1, 8, 0, 0, true, {2, 3, 7}, "Cm add9"},
        {6, 0, 4, 0, true, {1, 7}, "Csus2b9"},
        {3, 1, 0, 0, true, {3, 6, 9}, "Cdim7"},
        {0, 0, 0, 0, false, {4}, "C"},
        {5, 5, 0, 0, true, {2, 5, 5, 7, 10}, "C11sus4"},
        {0, 0, 3, 5, true, {2, 4, 7, 9}, "C6 9"},
        {0, 1, 1, 6, true, {3, 4, 6, 10}, "C7b5#9"},
        {0, 1, 8, 10, true, {4, 6, 7, 9, 10}, "C7#11 13"},
        {0, 6, 4, 0, true, {1, 4, 7, 9, 10}, "C13b9"},
        {0, 2, 10, 0, true, {4, 7, 9, 11}, "CMaj7 13"},
        {1, 1, 7, 0, true, {3, 5, 7, 10}, "Cm7 11"},
        {1, 2, 0, 0, true, {3, 7, 11}, "CmMaj7"},
        {6, 2, 0, 0, true, {2, 7, 11}, "CMaj7sus2"},
        {4, 0, 0, 0, true, {4, 8}, "Caug"},
        {0, 2, 2, 0, true, {4, 8, 11}, "CMaj7#5"},
    };
    for (const auto &c : cases)
    {
        const Chord chord = defined(c.quality, c.seventh, c.added1, c.added2, c.hasFifth);
        EXPECT_EQ(chord.intervals, c.intervals) << c.name;
        EXPECT_EQ(chord.names[0], c.name);
        EXPECT_EQ(chord.bassInterval, 0);
        EXPECT_EQ(chord.inversion, 0);
    }
}

TEST(Chord, NamesCoverEveryRootWithFlats)
{
    // The power chord has the shortest suffix that is not empty, so a wrong root or a lost suffix
    // would both show. The index is the root's pitch class, with C as 0.
    const Chord power = defined(2, 0, 0, 0);
    const char *expected[12] = {"C5",  "Db5", "D5",  "Eb5", "E5",  "F5",
                                "Gb5", "G5",  "Ab5", "A5",  "Bb5", "B5"};
    for (int p = 0; p < 12; ++p)
        EXPECT_EQ(power.names[p], expected[p]);
}

TEST(Chord, MarkedOmissionsFollowTheName)
{
    Chord noThird = defined(2, 1, 0, 0);
    // A definition alone leaves omissions out of the name; passing true recomputes the names with
    // them.
    noThird.computeName(true);
    EXPECT_EQ(noThird.names[0], "C7 no 3");
    Chord noFifth = defined(0, 0, 0, 0, false);
    noFifth.computeName(true);
    EXPECT_EQ(noFifth.names[0], "C no 5");
}

TEST(Chord, SettersRefuseValuesOutsideTheirRangesAndKeepTheChord)
{
    // An out-of-range definition must not end the host process; in debug builds it asserts.
    const struct
    {
        int quality, seventh, added1, added2;
    } bad[] = {{7, 0, 0, 0},  {-1, 0, 0, 0}, {0, 9, 0, 0},
               {0, -1, 0, 0}, {0, 0, 11, 0}, {0, 0, 0, -1}};
    for (const auto &b : bad)
    {
        // A fresh chord with a voicing for each bad definition, so a partial change by one case
        // cannot hide in the next.
        Chord chord = defined(1, 1, 0, 0);
        chord.addShape(shape(5, {X, 0, 2, 0, 1, 0}));
        // In debug builds the statement runs in a child process that must die with this message.
        // In release builds it runs here, and the inner check sees the returned false.
        EXPECT_DEBUG_DEATH(
            EXPECT_FALSE(chord.setFull(b.quality, b.seventh, b.added1, b.added2, true)),
            "out of range");
        // These checks carry weight in release builds, where the refused call ran on this very
        // object: fields, intervals, names and voicings must all be as before.
        EXPECT_EQ(chord.quality, 1);
        EXPECT_EQ(chord.intervals, (Intervals{3, 7, 10}));
        EXPECT_EQ(chord.names[0], "Cm7");
        EXPECT_EQ(chord.shapes.size(), 1u);
    }
    Chord chord = defined(0, 0, 0, 0);
    // The shorter setters apply the same range checks as setFull().
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(chord.setMinor(12, 0, 0, true)), "out of range");
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(chord.set(0, 0, 42, true)), "out of range");
    EXPECT_EQ(chord.names[0], "C");
    chord.seventh = 40; // a field written directly is refused by the computation too
    EXPECT_FALSE(chord.computeIntervals());
    // The refused computation leaves the previous list in place instead of clearing it, so the
    // intervals no longer match the field.
    EXPECT_EQ(chord.intervals, (Intervals{4, 7}));
}

TEST(Chord, FifthIntervalFollowsQualityAndAlteredFifths)
{
    // An altered fifth counts in either addition, and the quality alone can change it too. The
    // result 0 means no fifth, which cannot be mistaken for a real one since 0 is the bass.
    EXPECT_EQ(defined(0, 0, 0, 0).fifthInterval(), 7);
    EXPECT_EQ(defined(3, 0, 0, 0).fifthInterval(), 6);
    EXPECT_EQ(defined(0, 1, 0, 1).fifthInterval(), 6);
    EXPECT_EQ(defined(4, 0, 0, 0).fifthInterval(), 8);
    EXPECT_EQ(defined(0, 1, 0, 2).fifthInterval(), 8);
    EXPECT_EQ(defined(3, 0, 0, 0, false).fifthInterval(), 0);
}

TEST(Chord, AddShapeCopiesToRootShapesOnlyInRootPosition)
{
    Chord c = defined(0, 0, 0, 0);
    c.addShape(shape(5, {X, 0, 2, 2, 2, 0}));
    c.addShape(shape(6, {0, 2, 2, 1, 0, 0}));
    EXPECT_EQ(c.rootShapes.size(), 2u);
    // The inversion starts with no voicings of its own but takes over the source's root-position
    // ones. Later additions go only to its own list, so rootShapes keeps holding shapes whose bass
    // is the root.
    Chord inverted = Chord::makeInversion(c, 1);
    EXPECT_TRUE(inverted.shapes.empty());
    EXPECT_EQ(inverted.rootShapes.size(), 2u);
    inverted.addShape(shape(3, {X, 2, 0, 0, 0, X}));
    EXPECT_EQ(inverted.shapes.size(), 1u);
    EXPECT_EQ(inverted.rootShapes.size(), 2u);
    EXPECT_EQ(c.shapes.size(), 2u); // the source is untouched
}

TEST(Chord, InversionsRotateTheIntervalsAndKeepTheNames)
{
    const Chord major = defined(0, 0, 0, 0);
    // Each inversion makes the lowest interval the new bass. {4, 7} over 4 gives 7 - 4 = 3 and 12
    // - 4 = 8. A second step over 3 gives 8 - 3 = 5 and 12 - 3 = 9, and the bass is 4 + 3 = 7.
    const struct
    {
        Chord source;
        int n;
        Intervals intervals;
        int bass;
    } cases[] = {
        {major, 1, {3, 8}, 4},
        {major, 2, {5, 9}, 7},
        {defined(0, 1, 0, 0), 3, {2, 6, 9}, 10},
        {defined(0, 3, 0, 0), 4, {2, 4, 6, 9}, 10}, // C9 over Bb: the ninth counts as D
    };
    for (const auto &c : cases)
    {
        const Chord inv = Chord::makeInversion(c.source, c.n);
        EXPECT_EQ(inv.intervals, c.intervals) << c.source.names[0] << " /" << c.n;
        EXPECT_EQ(inv.bassInterval, c.bass);
        EXPECT_EQ(inv.inversion, c.n);
        // Names stay those of the root, so a reader needs bassInterval to get from the sounding
        // bass to the right name.
        EXPECT_EQ(inv.names, c.source.names);
    }
}

TEST(Chord, VariantsWithoutFifthOrThirdAreRecomputed)
{
    Chord c7 = defined(0, 1, 0, 0);
    // This voicing sounds both the G and the E, so neither variant may keep it.
    c7.addShape(shape(5, {X, 0, 2, 0, 2, 0}));
    const Chord noFifth = Chord::withoutFifth(c7);
    EXPECT_EQ(noFifth.intervals, (Intervals{4, 10}));
    EXPECT_FALSE(noFifth.hasFifth);
    EXPECT_TRUE(noFifth.shapes.empty());
    const Chord noThird = Chord::withoutThird(c7);
    // The third is removed by switching the quality to 2 and recomputing, which also rebuilds the
    // names for all roots.
    EXPECT_EQ(noThird.quality, 2);
    EXPECT_EQ(noThird.intervals, (Intervals{7, 10}));
    EXPECT_EQ(noThird.names[2], "D7");
    EXPECT_TRUE(noThird.rootShapes.empty());
}

TEST(Chord, OmitNoteDropsTheIntervalAndTheFirstStringSoundingIt)
{
    Chord c7 = defined(0, 1, 0, 0);
    c7.addShape(shape(5, {X, 0, 2, 0, 2, 0})); // C G Bb E G above the bass
    // Notes are counted with the bass as 1, so 3 is the second interval, the 7.
    const Chord noFifth = Chord::omitNote(c7, 3);
    EXPECT_EQ(noFifth.intervals, (Intervals{4, 10}));
    ASSERT_EQ(noFifth.shapes.size(), 1u);
    // Only the first G from the low side, on string 4, is muted. The G on string 1 still sounds,
    // so the voicing can keep a note that the interval list has lost.
    EXPECT_EQ(noFifth.shapes[0].toText(), "| x | 0 | x | 0 | 2 | 0 |");
    EXPECT_EQ(noFifth.rootShapes.size(), 1u);
    // Unlike the recomputed variants, this keeps the voicings, and the name stays as it was.
    EXPECT_EQ(noFifth.names[0], "C7");
    // A note no string sounds leaves the voicing whole.
    Chord triad = defined(0, 0, 0, 0);
    // The strings sound only root and fifth, so there is no third to mute. The interval list still
    // loses its 4.
    triad.addShape(shape(5, {X, 0, 2, X, X, X}));
    EXPECT_EQ(Chord::omitNote(triad, 2).shapes[0].toText(), "| x | 0 | 2 | x | x | x |");
    EXPECT_EQ(Chord::omitNote(triad, 2).intervals, (Intervals{7}));
}

TEST(Chord, OmitNoteOutsideTheListKeepsTheChord)
{
    const Chord triad = defined(0, 0, 0, 0);
    // For a triad the valid numbers are 2 and 3. Number 1 would be the bass, which is not in the
    // list and cannot be omitted this way.
    for (int n : {0, 1, 4, 100})
        EXPECT_EQ(Chord::omitNote(triad, n).intervals, (Intervals{4, 7})) << n;
}

TEST(IntervalList, MaskSetsOneBitPerIntervalClass)
{
    // Interval v sets bit v - 1 after reduction modulo 12, so {16, 19} equals {4, 7}. Multiples of
    // 12 are the bass and set nothing. A negative interval is ignored, not folded up: -5 does not
    // become 7.
    const struct
    {
        Intervals intervals;
        uint32_t mask;
    } cases[] = {
        {{4, 7}, 72},    {{2, 4, 7, 9, 10}, 842},
        {{}, 0},         {{0, 12, 24}, 0},
        {{16, 19}, 72},  {{-5}, 0},
        {{4, 4, 7}, 72}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2047},
    };
    for (const auto &c : cases)
        EXPECT_EQ(intervalMask(c.intervals), c.mask) << intervalsText(c.intervals);
}

TEST(IntervalList, SpellingAndComparison)
{
    EXPECT_EQ(intervalsText({4, 7}), "3 5 ");
    // Values outside 0 to 11 are skipped without a placeholder, and the text ends with a blank.
    EXPECT_EQ(intervalsText({0, 1, 11, 12, -1}), "0 b2 7 ");
    EXPECT_EQ(intervalsText({}), "");
    EXPECT_TRUE(sameIntervals({4, 7}, {4, 7}));
    // The comparison is by position and length, so unsorted lists or lists with doubled notes
    // count as different even when their masks agree.
    EXPECT_FALSE(sameIntervals({4, 7}, {7, 4}));
    EXPECT_FALSE(sameIntervals({4, 7}, {4, 7, 7}));
}

TEST(IntervalList, RotationsAreInverse)
{
    Intervals up{4, 7};
    // The return value is how far the bass moves: up to the lowest interval, here +4.
    EXPECT_EQ(rotateIntervalsUp(up), 4);
    EXPECT_EQ(up, (Intervals{3, 8}));
    Intervals down{4, 7};
    // Going down, the top note 7 drops an octave to become the bass, a move of 7 - 12 = -5. The
    // old bass then lies at 5 and the 4 at 9.
    EXPECT_EQ(rotateIntervalsDown(down), -5);
    EXPECT_EQ(down, (Intervals{5, 9}));
    Intervals single{7};
    EXPECT_EQ(rotateIntervalsUp(single), 7);
    EXPECT_EQ(single, (Intervals{5}));
    Intervals seventh{4, 7, 10};
    // {4, 7, 10} goes up to {3, 6, 8}, and lowering the 8 brings back {4, 7, 10}.
    rotateIntervalsUp(seventh);
    rotateIntervalsDown(seventh);
    EXPECT_EQ(seventh, (Intervals{4, 7, 10}));
    Intervals empty;
    // With no interval to rotate the bass does not move, and the list stays empty.
    EXPECT_EQ(rotateIntervalsUp(empty), 0);
    EXPECT_EQ(rotateIntervalsDown(empty), 0);
    EXPECT_TRUE(empty.empty());
}
