// The three chord libraries: sizes, the index, the variant, inversion and borrowing steps of the
// movable library, the soundness of every voicing and the lookups a detector makes.
#include "modules/chords/ChordLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
using Intervals = std::vector<int32_t>;

// The constructor fills all three libraries together, so a test that holds one instance can
// compare them side by side.
struct Libraries
{
    ChordLibrary movable, open, drop;
    Libraries()
    {
        buildMovableChordLibrary(movable);
        buildOpenChordLibrary(open);
        buildDropChordLibrary(drop);
    }
};

// The static local is built on the first call and then shared by the tests of this program, so the
// costly builds run once. Tests compare entry addresses with what find() returns, and that works
// only while everyone looks at the same instance. It is handed out as const because a change made
// in one test would show up in the next.
const Libraries &libraries()
{
    static const Libraries built;
    return built;
}

// A linear search in build order that returns the first match. Name and fifth do not identify an
// entry uniquely: a chord without its third keeps the name, so "C7" can mean {4, 7, 10} or {7,
// 10}, and the earlier one wins. The pointer leads into the library's own vector.
const Chord *rootPositionNamed(const ChordLibrary &library, const std::string &name, bool fifth)
{
    for (const Chord &c : library.chords)
        if (c.inversion == 0 && c.names[0] == name && c.hasFifth == fifth)
            return &c;
    // A name that is not in the library gives null, which callers turn into a test failure with
    // ASSERT_NE before they read the entry.
    return nullptr;
}

// Pitch classes above the bass that the entry holds, the bass as 0.
std::set<int32_t> chordTones(const Chord &c)
{
    // The interval list leaves out the bass, so 0 is put in first. Doubled intervals collapse in
    // the set: {4, 6, 6, 10} becomes {0, 4, 6, 10}.
    std::set<int32_t> tones{0};
    for (int32_t v : c.intervals)
        tones.insert(v % 12);
    return tones;
}

// A voicing sounds only the entry's tones, its bass lowest and the root on the root string.
// Voicings whose root string is not played are collected instead.
void expectVoicingFits(const Chord &c, const ChordShape &s, const std::string &context,
                       std::vector<std::string> &rootStringUnplayed)
{
    // Both sides are measured from the lowest played string. The check runs one way only: a
    // voicing may leave out a tone of the entry, but it may not add a foreign one.
    const Intervals sounded = intervalsFromShape(s);
    const std::set<int32_t> tones = chordTones(c);
    for (int32_t v : sounded)
        EXPECT_TRUE(tones.count(v)) << context << " " << s.toText() << " sounds " << v;
    const int bass = s.lowestPlayedString();
    if (!s.isPlayed(s.rootString))
    {
        // The unplayed marker is no real fret, so the root position below cannot be worked out
        // from it. The caller compares the collected list with the exceptions it knows.
        rootStringUnplayed.push_back(context + " " + s.toText());
        return;
    }
    // The pitch of a string is its fret plus its open note above low E. For C over E with the root
    // at fret 3 of the A string and the open low E as bass, this is 3 + 5 - 0 - 0 = 8.
    const int rootAboveBass = s.frets[s.rootString] + kSemitonesAboveLowE[s.rootString] -
                              s.frets[bass] - kSemitonesAboveLowE[bass];
    // The bass lies bassInterval above the root, so the root lies 12 minus that above the bass: 12
    // - 4 = 8 for C over E. The outer % 12 turns 12 into 0 for root position. Adding 12 on the
    // left is needed because % keeps a negative sign in C++, which happens when the root string
    // sounds below the bass string.
    EXPECT_EQ(((rootAboveBass % 12) + 12) % 12, (12 - c.bassInterval) % 12)
        << context << " " << s.toText();
}
} // namespace

TEST(ChordLibrary, SizesAndEveryEntryReachableByItsOwnMask)
{
    // The movable size is the sum of its three blocks: 140 defined entries, 38 variants and 216
    // inversions make 394. Changing any block changes this number and the index limits used in the
    // tests below.
    const struct
    {
        // A reference, not a copy: the address comparison with find() below needs the entries of
        // the shared instance.
        const ChordLibrary &library;
        size_t size;
    } cases[] = {{libraries().movable, 394}, {libraries().open, 26}, {libraries().drop, 40}};
    for (const auto &c : cases)
    {
        ASSERT_EQ(c.library.chords.size(), c.size);
        for (const Chord &chord : c.library.chords)
        {
            const uint32_t mask = intervalMask(chord.intervals);
            EXPECT_NE(mask, 0u) << chord.names[0];
            // Comparing addresses rather than contents also proves that no two entries of one
            // library share a mask. With a duplicate, find() could return only one of them and the
            // other would fail here.
            EXPECT_EQ(c.library.find(mask), &chord) << chord.names[0] << " " << mask;
        }
        // Zero stands for no interval above the bass and has no entry. The second key checks that
        // the upper limit itself is refused rather than read as an index.
        EXPECT_EQ(c.library.find(0), nullptr);
        EXPECT_EQ(c.library.find(kChordMaskCount), nullptr);
    }
}

// The table is matched by position, so inserting or moving a defined entry shifts all the counts
// after it.
TEST(ChordLibrary, MovableDefinedEntriesCarryTheirVoicingCounts)
{
    // Voicings per defined entry in build order; 0 for entries without (some borrow, below).
    const size_t counts[] = {0, 5, 3, 4, 0, 3, 3, 3, 0, 4, 4, 3, 4, 0, 0, 4, 3, 6, 4, 3, 3, 3, 0, 0,
                             3, 3, 3, 4, 0, 5, 6, 3, 3, 3, 3, 3, 3, 3, 3, 6, 3, 3, 3, 0, 0, 5, 4, 5,
                             3, 3, 3, 3, 3, 3, 4, 0, 0, 3, 0, 0, 0, 3, 3, 3, 0, 0, 0, 3, 3, 3, 3, 5,
                             3, 3, 3, 3, 1, 0, 2, 2, 3, 0, 4, 0, 0, 0, 0, 3, 4, 3, 2, 2, 3, 3, 3, 3,
                             0, 0, 2, 3, 0, 2, 1, 2, 2, 4, 0, 0, 0, 3, 2, 0, 2, 2, 2, 1, 1, 0, 3, 0,
                             2, 2, 3, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 0};
    const ChordLibrary &movable = libraries().movable;
    // Guards the loop below, which reads 140 elements whatever the length of the table.
    ASSERT_EQ(sizeof counts / sizeof counts[0], 140u);
    for (size_t i = 0; i < 140; ++i)
    {
        // A zero is skipped rather than checked, since such an entry may have received voicings by
        // borrowing and then is not empty.
        if (counts[i] > 0)
        {
            EXPECT_EQ(movable.chords[i].shapes.size(), counts[i])
                << i << " " << movable.chords[i].names[0] << " /" << movable.chords[i].inversion;
        }
    }
    // These two names anchor the order near both ends of the defined block. If they fail, the
    // counts above are probably compared with the wrong entries.
    EXPECT_EQ(movable.chords[1].names[0], "C");
    EXPECT_EQ(movable.chords[139].names[0], "C13sus4");
}

TEST(ChordLibrary, MovableVariantsAndInversionsCarryNoVoicingsOfTheirOwn)
{
    const ChordLibrary &movable = libraries().movable;
    // The 38 variants follow the defined entries, in this order: without third or fifth.
    const std::vector<Intervals> expected = {
        {2, 4},        {6, 11},       {8, 11},       {8, 10},       {3, 11},       {2, 3},
        {2, 11},       {5, 11},       {2, 6, 11},    {6, 7, 11},    {7, 9, 11},    {9, 11},
        {7, 9, 10},    {9, 10},       {1, 7, 10},    {1, 10},       {6, 7, 10},    {7, 8, 10},
        {1, 6, 10},    {6, 9, 10},    {1, 8, 10},    {2, 6, 10},    {2, 8, 10},    {2, 6, 7, 11},
        {2, 7, 9, 11}, {2, 9, 11},    {2, 7, 9, 10}, {2, 9, 10},    {1, 7, 9, 10}, {1, 9, 10},
        {6, 7, 9, 10}, {3, 7, 8, 10}, {1, 7, 8, 10}, {2, 6, 7, 10}, {2, 7, 8, 10}, {1, 6, 7, 10},
        {3, 6, 7, 10}, {2, 5, 9, 10}};
    std::vector<Intervals> variants;
    // Indexes 140 to 177 are the 38 variants. Their intervals are collected and compared as one
    // list, which checks the order as well as the contents.
    for (size_t i = 140; i < 178; ++i)
    {
        const Chord &v = movable.chords[i];
        variants.push_back(v.intervals);
        EXPECT_EQ(v.inversion, 0);
        // Quality 2 is the chord without a third, so this says that a variant lacks its third or
        // its fifth.
        EXPECT_TRUE(v.quality == 2 || !v.hasFifth) << v.names[0];
        if (v.intervals != Intervals{3, 6, 7, 10}) // the one variant that borrows
        {
            EXPECT_TRUE(v.shapes.empty()) << v.names[0];
        }
    }
    EXPECT_EQ(variants, expected);
    // The 216 inversions: no voicings of their own, their chord's root-position voicings.
    std::set<std::string> inversionTypes;
    // From index 178 to the end of 394 entries there are 216 inversions.
    for (size_t i = 178; i < movable.chords.size(); ++i)
    {
        const Chord &inv = movable.chords[i];
        EXPECT_GT(inv.inversion, 0);
        EXPECT_TRUE(inv.shapes.empty());
        // A name does not tell whether the third or fifth is missing, so both facts are added to
        // the key. Inversions of the same chord fall together, and the set counts source chords,
        // not inversions.
        inversionTypes.insert(inv.names[0] + (inv.hasFifth ? "" : " (no 5)") +
                              (inv.quality == 2 ? " (no 3)" : ""));
    }
    EXPECT_EQ(inversionTypes.size(), 66u);
    const Chord *c9 = rootPositionNamed(movable, "C9", true);
    // C9 is {2, 4, 7, 10}. Over its G the others lie at 10 - 7 = 3, 12 - 7 = 5, 14 - 7 = 7 and 16
    // - 7 = 9. The ninth counts as a chord note in the rotation, which makes G the third
    // inversion, not the second.
    const Chord *c9Inverted = movable.find(intervalMask({3, 5, 7, 9}));
    ASSERT_NE(c9, nullptr);
    ASSERT_NE(c9Inverted, nullptr);
    EXPECT_EQ(c9Inverted->inversion, 3); // a defined inversion, with the voicings of C9
    EXPECT_EQ(c9Inverted->rootShapes.size(), c9->shapes.size());
}

TEST(ChordLibrary, RootPositionChordsWithoutVoicingsBorrowThoseWithoutTheFifth)
{
    // In these rows the donor is the borrower without its perfect fifth. CMaj7#11 is {4, 6, 7,
    // 11}; without the 7 it is {4, 6, 11}, which is CMaj7b5. The donor's voicings therefore sound
    // only notes of the borrower.
    const struct
    {
        const char *borrower;
        bool borrowerFifth;
        const char *donor;
        bool donorFifth;
    } cases[] = {
        {"CMaj7#11", true, "CMaj7b5", true}, {"C7#11", true, "C7b5", true},
        {"C7b13", true, "C7#5", true},       {"Cm6 9", true, "Cm6 9", false},
        {"CMaj9#11", true, "CMaj9b5", true}, {"C13b9", true, "C13b9", false},
        {"C7#9b13", true, "C7#5#9", true},   {"C7b9b13", true, "C7#5b9", true},
        {"C9#11", true, "C9b5", true},       {"C9b13", true, "C9#5", true},
        {"C7b9#11", true, "C7b5b9", true},   {"C7#9#11", true, "C7b5#9", true},
    };
    const ChordLibrary &movable = libraries().movable;
    int borrowers = 0;
    // The address difference gives the index of the entry, so the count covers root-position
    // chords after the 140 defined ones that hold voicings.
    for (const Chord &c : movable.chords)
        borrowers +=
            (c.inversion == 0 && !c.shapes.empty() && &c - &movable.chords[0] >= 140) ? 1 : 0;
    EXPECT_EQ(borrowers, 1); // the variant C7#9#11 without third, below
    for (const auto &c : cases)
    {
        const Chord *borrower = rootPositionNamed(movable, c.borrower, c.borrowerFifth);
        const Chord *donor = rootPositionNamed(movable, c.donor, c.donorFifth);
        ASSERT_NE(borrower, nullptr) << c.borrower;
        ASSERT_NE(donor, nullptr) << c.donor;
        // Without this the size comparison below could pass with two empty lists.
        ASSERT_FALSE(donor->shapes.empty()) << c.donor;
        ASSERT_EQ(borrower->shapes.size(), donor->shapes.size()) << c.borrower;
        for (size_t i = 0; i < donor->shapes.size(); ++i)
            EXPECT_EQ(borrower->shapes[i].toText(), donor->shapes[i].toText()) << c.borrower;
        // Borrowed voicings must reach rootShapes too, because inversions of the borrower offer
        // that list.
        EXPECT_EQ(borrower->rootShapes.size(), donor->shapes.size());
    }
    // Without its fifth, {3, 6, 7, 10} becomes {3, 6, 10}, the intervals of Cm7b5. This variant
    // thus borrows from a chord with another name.
    const Chord *variant = movable.find(intervalMask({3, 6, 7, 10}));
    const Chord *halfDiminished = rootPositionNamed(movable, "Cm7b5", true);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->quality, 2);
    EXPECT_EQ(variant->names[0], "C7#9#11");
    EXPECT_EQ(variant->shapes.size(), halfDiminished->shapes.size());
    // Not borrowing: an altered fifth, or a donor without voicings.
    for (const char *name : {"C7b5 13", "C13#9", "C7#11 13", "C13sus4"})
        EXPECT_TRUE(rootPositionNamed(movable, name, true)->shapes.empty()) << name;
}

TEST(ChordLibrary, EveryVoicingSoundsItsEntryWithTheRootOnItsRootString)
{
    std::vector<std::string> rootStringUnplayed;
    for (const ChordLibrary *library : {&libraries().movable, &libraries().open, &libraries().drop})
        for (const Chord &c : library->chords)
            for (const std::vector<ChordShape> *list : {&c.shapes, &c.rootShapes})
                for (const ChordShape &s : *list)
                {
                    // Such a voicing is measured from the root, not from the inverted bass. C
                    // major's would give {4, 7}, while the entry for C over E holds {3, 8}, so a
                    // correct voicing would fail.
                    if (list == &c.rootShapes && c.inversion != 0)
                        continue; // root-position voicings: their bass is the root
                    expectVoicingFits(c, s, c.names[0] + " /" + std::to_string(c.inversion),
                                      rootStringUnplayed);
                }
    // The open B7 over F# names the muted A string as its root string; its shift still comes
    // out right, as the muted fret cancels out modulo 12.
    EXPECT_EQ(rootStringUnplayed, std::vector<std::string>{"C7 /2 | 2 | x | 1 | 2 | 0 | 2 |"});
    // Open voicings are written at their real frets, so asking for their own root must not move
    // them.
    for (const Chord &c : libraries().open.chords)
        for (const ChordShape &s : c.shapes)
        {
            EXPECT_TRUE(s.absolute);
            EXPECT_EQ(s.shiftFor(s.rootPitchClass), 0) << c.names[0] << " " << s.toText();
        }
    // Drop voicings are relative: the root is the lowest string at fret 0 and the other frets
    // count from there. Here the intervals must equal the entry's list, so no chord tone may be
    // missing, unlike in the general check above.
    for (const Chord &c : libraries().drop.chords)
        for (const ChordShape &s : c.shapes)
        {
            EXPECT_FALSE(s.absolute);
            EXPECT_EQ(s.lowestPlayedString(), s.rootString) << s.toText();
            EXPECT_EQ(s.frets[s.rootString], 0) << s.toText();
            EXPECT_EQ(intervalsFromShape(s), c.intervals) << s.toText();
        }
}

TEST(ChordLibrary, HeldNotesFindTheirEntries)
{
    const Libraries &l = libraries();
    // C E G
    const Chord *major = l.movable.find(72);
    // Interval v sets bit v - 1, so {4, 7} gives 8 + 64 = 72. The tenth semitone adds 512, which
    // makes the 584 used further down.
    ASSERT_NE(major, nullptr);
    EXPECT_EQ(major->names[0], "C");
    EXPECT_EQ(major->inversion, 0);
    EXPECT_EQ(major->shapes.size(), 5u);
    ASSERT_EQ(l.open.find(72), &l.open.chords[0]);
    EXPECT_EQ(l.drop.find(72), nullptr);
    // One open entry holds voicings for several roots, told apart by rootPitchClass. D (2) has one
    // here and B (11) has none, so a found entry does not guarantee a voicing for the wanted root.
    std::vector<std::string> forD, forB;
    for (const ChordShape &s : l.open.chords[0].shapes)
    {
        if (s.rootPitchClass == 2)
            forD.push_back(s.toText());
        if (s.rootPitchClass == 11)
            forB.push_back(s.toText());
    }
    EXPECT_EQ(forD, std::vector<std::string>{"| x | x | 0 | 2 | 3 | 2 |"});
    EXPECT_TRUE(forB.empty());
    // C E G Bb
    ASSERT_NE(l.movable.find(584), nullptr);
    EXPECT_EQ(l.movable.find(584)->names[0], "C7");
    // The quality is checked because the C7 without a third has the same name but the mask of {7,
    // 10}.
    EXPECT_EQ(l.movable.find(584)->quality, 0);
    EXPECT_EQ(l.open.find(584), &l.open.chords[9]);
    EXPECT_EQ(l.drop.find(584), &l.drop.chords[0]);
    // Eb G Bb C reads as Eb6; the drop library has it as Cm7 over Eb.
    const uint32_t sixth = intervalMask({4, 7, 9});
    ASSERT_NE(l.movable.find(sixth), nullptr);
    EXPECT_EQ(l.movable.find(sixth)->names[0], "C6");
    // Names are indexed by the root's pitch class, and Eb is 3.
    EXPECT_EQ(l.movable.find(sixth)->names[3], "Eb6");
    EXPECT_EQ(l.movable.find(sixth)->inversion, 0);
    // Cm7 is {3, 7, 10}; measured from its Eb that is {4, 7, 9}, the same mask as a sixth chord.
    EXPECT_EQ(l.drop.find(sixth), &l.drop.chords[5]);
    // E G C: C in first inversion, root E - 4.
    const Chord *firstInversion = l.movable.find(intervalMask({3, 8}));
    ASSERT_NE(firstInversion, nullptr);
    EXPECT_EQ(firstInversion->bassInterval, 4);
    EXPECT_EQ(firstInversion->inversion, 1);
    // This is how a root is found from a sounding bass: subtract bassInterval and wrap. Adding 12
    // keeps the index from going negative, as with A over C#: 1 - 4 + 12 = 9, which is A.
    EXPECT_EQ(firstInversion->names[(4 - firstInversion->bassInterval + 12) % 12], "C");
    EXPECT_EQ(firstInversion->rootShapes.size(), 5u);
}

TEST(ChordLibrary, DropEntriesTreatTheBassAsRootAndHaveNoName)
{
    const ChordLibrary &drop = libraries().drop;
    for (const Chord &c : drop.chords)
    {
        EXPECT_EQ(c.bassInterval, 0);
        EXPECT_EQ(c.inversion, 0);
        for (const std::string &name : c.names)
            EXPECT_EQ(name, "-");
        // With inversion 0, added voicings go to both lists, so the sizes must agree.
        EXPECT_EQ(c.rootShapes.size(), c.shapes.size());
    }
    // An entry may exist and be found by its mask yet have nothing to play, so a lookup result
    // needs a check for an empty list.
    EXPECT_TRUE(drop.chords[28].shapes.empty());
    EXPECT_EQ(drop.chords[28].intervals, (Intervals{3, 8, 9}));
    EXPECT_EQ(drop.chords[5].shapes.size(), 3u);
}

TEST(ChordLibrary, OpenInversionsWithoutVoicingsOfferTheRootPositionOnes)
{
    const ChordLibrary &open = libraries().open;
    // Entries 23 and 24 are inversions of entry 22. Their own lists stay empty, and a player has
    // to fall back to rootShapes.
    for (int i : {23, 24})
    {
        EXPECT_TRUE(open.chords[i].shapes.empty()) << i;
        // Stops the test before the element access below if the list is empty.
        ASSERT_EQ(open.chords[i].rootShapes.size(), 4u) << i;
        EXPECT_EQ(open.chords[i].rootShapes[0].toText(), open.chords[22].shapes[0].toText());
    }
    // The basses lie 6 and 10 semitones above the root, so the two entries differ although they
    // offer the same voicings.
    EXPECT_EQ(open.chords[23].bassInterval, 6);
    EXPECT_EQ(open.chords[24].bassInterval, 10);
}
