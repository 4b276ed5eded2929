// Guitar voicings: counts, the root-string shift, the sounded intervals, shifted copies and the
// two text forms.
#include "modules/chords/ChordShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
const int X = kUnplayedFret;

// Frets are given from string 6 to string 1, the order in which toText() prints them. The vector
// must hold six values, since they are read without a length check. By default the shape is
// relative.
ChordShape shape(int rootString, std::vector<int> frets6to1, bool absolute = false,
                 int rootPitchClass = 0)
{
    ChordShape s;
    s.set(rootString, frets6to1[0], frets6to1[1], frets6to1[2], frets6to1[3], frets6to1[4],
          frets6to1[5], absolute, rootPitchClass);
    return s;
}

// The root C is at fret 3 of the A string, and the shape is absolute because its open strings tie
// it to this position.
const ChordShape openC = shape(5, {X, 3, 2, 0, 1, 0}, true, 0);
} // namespace

TEST(ChordShape, SetStoresFretsByStringNumberFromLowEUp)
{
    // The array is indexed by string number, so the first fret given ends up at index 6 and the
    // last at index 1.
    EXPECT_EQ(openC.frets[6], X);
    EXPECT_EQ(openC.frets[5], 3);
    EXPECT_EQ(openC.frets[1], 0);
    EXPECT_EQ(openC.rootString, 5);
    EXPECT_TRUE(openC.absolute);
}

TEST(ChordShape, PlayedStringsAndText)
{
    const ChordShape none = shape(1, {X, X, X, X, X, X});
    EXPECT_EQ(openC.countPlayedStrings(), 5);
    EXPECT_EQ(openC.lowestPlayedString(), 5);
    EXPECT_EQ(openC.toText(), "| x | 3 | 2 | 0 | 1 | 0 |");
    EXPECT_EQ(none.countPlayedStrings(), 0);
    // With nothing played the answer is 1, the same as for a shape that plays only string 1. Use
    // countPlayedStrings() to tell them apart.
    EXPECT_EQ(none.lowestPlayedString(), 1);
    EXPECT_EQ(none.toText(), "| x | x | x | x | x | x |");
    // The minus sign takes the place of the leading blank, so the columns keep their width.
    EXPECT_EQ(shape(6, {0, -1, -3, -3, -3, X}).toText(), "| 0 |-1 |-3 |-3 |-3 | x |");
    EXPECT_EQ(shape(1, {X, X, X, X, X, 0}).lowestPlayedString(), 1);
}

TEST(ChordShape, ShiftForPutsTheRootOnTheRootString)
{
    // The expected shift is the fret where the root lies on the root string, modulo 12, minus the
    // shape's fret there. Pitch 48 on the A string (45) is fret 3, and 3 - 0 = 3. Pitch 39 lies
    // below the low E (40), so -1 wraps to 11. For the D shape, C is fret 1 of the B string and 1
    // - 3 = -2, so a shift can be negative.
    const struct
    {
        ChordShape s;
        int pitch;
        int shift;
    } cases[] = {
        {shape(5, {X, 0, 2, 2, 2, 0}), 48, 3}, // relative, root on the A string at fret 0
        {shape(5, {X, 0, 2, 2, 2, 0}), 45, 0},
        {openC, 60, 0},
        {openC, 62, 2},
        {shape(2, {X, X, 0, 2, 3, 2}, true, 2), 0, -2}, // root at fret 3 of the B string
        {shape(6, {0, 2, 2, 1, 0, 0}), 40, 0},
        {shape(6, {0, 2, 2, 1, 0, 0}), 39, 11},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.s.shiftFor(c.pitch), c.shift) << c.s.toText() << " pitch " << c.pitch;
}

TEST(ChordShape, IntervalsFromShapeAreAboveTheBassSortedAndOnce)
{
    // The strings sound C E G C E. The doubled E is listed once, and the bass and its octave are
    // left out.
    EXPECT_EQ(intervalsFromShape(openC), (std::vector<int32_t>{4, 7}));
    EXPECT_EQ(intervalsFromShape(shape(6, {0, 2, 2, 1, 0, 0})), (std::vector<int32_t>{4, 7}));
    // C7 barre on the A string: bass C, then G, Bb, E, G.
    EXPECT_EQ(intervalsFromShape(shape(5, {X, 0, 2, 0, 2, 0})), (std::vector<int32_t>{4, 7, 10}));
    // A lone string is only the bass, so its list is empty, just as for a shape that plays
    // nothing.
    EXPECT_TRUE(intervalsFromShape(shape(1, {X, X, X, X, X, 0})).empty());
    EXPECT_TRUE(intervalsFromShape(shape(1, {X, X, X, X, X, X})).empty());
}

TEST(ChordShape, SameShapeShiftedNeedsTheSameStringsAndOneDifference)
{
    // The played frets all differ by 2. The second shape is relative while openC is absolute, so
    // that flag does not matter to the comparison.
    EXPECT_TRUE(openC.sameShapeShifted(shape(5, {X, 5, 4, 2, 3, 2})));
    EXPECT_TRUE(openC.sameShapeShifted(openC));
    // The three refusals are an extra string 6, a string 1 moved by 3 instead of 2, and a missing
    // string 1.
    EXPECT_FALSE(openC.sameShapeShifted(shape(5, {3, 3, 2, 0, 1, 0})));
    EXPECT_FALSE(openC.sameShapeShifted(shape(5, {X, 5, 4, 2, 3, 3})));
    EXPECT_FALSE(openC.sameShapeShifted(shape(5, {X, 3, 2, 0, 1, X})));
}

TEST(ChordShape, DiagramOfOpenCShowsFretsZeroToThree)
{
    // Columns run from string 6 to string 1. The top line marks unplayed strings, and the next
    // rows are frets 0, 1, 2 and 3.
    EXPECT_EQ(openC.toDiagram(), "x          \n"
                                 "+-+-+-+-+-+\n"
                                 "| | | o | o\n"
                                 "+-+-+-+-+-+\n"
                                 "| | | | o |\n"
                                 "+-+-+-+-+-+\n"
                                 "| | o | | |\n"
                                 "+-+-+-+-+-+\n"
                                 "| o | | | |\n"
                                 "+-+-+-+-+-+\n");
}

TEST(ChordShape, DiagramStartsAtTheLowestPlayedFretAndSpansAtLeastFourRows)
{
    const std::string barre = shape(6, {5, 7, 7, 6, 5, 5}).toDiagram();
    // A line is 11 characters plus the newline, so the header and first rule take 24. The header
    // is blank because no string is muted.
    EXPECT_EQ(barre.substr(0, 24), "           \n+-+-+-+-+-+\n");
    EXPECT_EQ(barre.substr(24, 12), "o | | | o o\n"); // fret 5
    // Frets 5 to 7 would need only three rows, yet four are drawn. There are two lines at the top
    // and two for a row and its rule.
    EXPECT_EQ(std::count(barre.begin(), barre.end(), '\n'), 2 + 2 * 4);
    // No string played: rows 10 to 13, all empty.
    const std::string none = shape(1, {X, X, X, X, X, X}).toDiagram();
    EXPECT_EQ(none.substr(0, 12), "x x x x x x\n");
    EXPECT_EQ(std::count(none.begin(), none.end(), 'o'), 0);
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 2 + 2 * 4);
}
