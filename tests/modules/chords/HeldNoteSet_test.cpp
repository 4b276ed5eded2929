// The detector's held-note sets: folding into the octave above the bass, re-rooting and the
// thinning of five notes or more down to four.
#include "modules/chords/HeldNoteSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Builds a set from bare note numbers, which index the 128-entry table and so must lie in 0..127.
// List order and duplicates are lost, and every note gets velocity 90.
HeldNoteSet setOf(const std::vector<int> &notes)
{
    uint8_t held[128] = {};
    for (int k : notes)
        held[k] = 90;
    return HeldNoteSet::fromHeld(held);
}

std::vector<int> notesOf(const HeldNoteSet &set)
{
    return std::vector<int>(set.notes, set.notes + set.count);
}
} // namespace

TEST(HeldNoteSet, FoldsAboveTheBassWithMeanVelocityAndMask)
{
    uint8_t held[128] = {};
    held[48] = 100, held[64] = 80, held[67] = 60, held[60] = 40;
    const HeldNoteSet set = HeldNoteSet::fromHeld(held);
    // 64 and 67 lie 16 and 19 semitones above the bass 48 and fold to 4 and 7; 60 folds onto the
    // bass and adds no note.
    EXPECT_EQ(notesOf(set), (std::vector<int>{48, 52, 55}));
    // The doubled octave still counts in the mean: (100 + 80 + 60 + 40) / 4 = 70.
    EXPECT_EQ(set.velocity, 70);
    // Interval i sets bit i - 1, so 4 and 7 give 8 + 64; the bass has no bit.
    EXPECT_EQ(set.mask, 8u + 64u);
    EXPECT_EQ(setOf({}).count, 0);
    EXPECT_EQ(setOf({}).velocity, 0);

    const HeldNoteSet rerooted = HeldNoteSet::rerooted(setOf({52, 55, 60}), 48);
    EXPECT_EQ(notesOf(rerooted), (std::vector<int>{48, 52, 55}));
    EXPECT_EQ(rerooted.mask, 72u);
    EXPECT_EQ(notesOf(HeldNoteSet::rerooted(HeldNoteSet{}, 50)), (std::vector<int>{50}));
}

TEST(HeldNoteSet, ReductionToFourNotes)
{
    struct Case
    {
        const char *what;
        std::vector<int> in, out;
    };
    // Thinning stops once four notes remain: the six-note case keeps 58 and 59, though they are a
    // semitone apart.
    const std::vector<Case> cases = {
        {"four notes stay", {48, 50, 52, 55}, {48, 50, 52, 55}},
        {"five: the fifth goes and that is all", {48, 50, 52, 55, 57}, {48, 50, 52, 57}},
        {"six: the fifth, then of the semitone ending on the major third the lower note",
         {48, 51, 52, 55, 58, 59},
         {48, 52, 58, 59}},
        {"semitone of another interval drops the upper",
         {48, 50, 52, 53, 55, 57},
         {48, 50, 52, 57}},
        {"whole tones", {48, 50, 52, 54, 56, 58}, {48, 52, 56, 58}},
    };
    for (const Case &c : cases)
    {
        HeldNoteSet set = setOf(c.in);
        set.reduceToFour();
        EXPECT_EQ(notesOf(set), c.out) << c.what;
    }
}
