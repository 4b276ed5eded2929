#include "modular/ITVoiceAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Just-intonation deviations in octaves: the major second, the thirds, the fourth and fifth.
const float A = 0.0032583333f;
const float B = 0.011408333f;
const float C = 0.0016291667f;

std::vector<float> retuned(ITVoiceAllocator &a, int voices)
{
    std::vector<float> offsets((size_t)voices, 99.0f);
    int changed = 0;
    a.retune(&changed, offsets.data());
    EXPECT_EQ(changed, 1);
    return offsets;
}

void expectOffsets(const std::vector<float> &got, const std::vector<float> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-8f) << what << ", voice " << i;
}
} // namespace

TEST(ITVoiceAllocator, TunesEachNoteAgainstItsBestPartner)
{
    ITVoiceAllocator a(4, 4);
    ASSERT_EQ(a.noteOn(60), 0);
    expectOffsets(retuned(a, 4), {0, 0, 0, 0}, "one note is a root");
    EXPECT_TRUE(a.record(0)->root);

    // C chooses G (60 + 19); G's best partner is C, whose chain leads back to G: G is the root.
    ASSERT_EQ(a.noteOn(67), 1);
    expectOffsets(retuned(a, 4), {-C, 0, 0, 0}, "fifth");
    EXPECT_EQ(a.record(0)->reference, a.record(1));
    EXPECT_TRUE(a.record(1)->root);

    // E pairs with C (60 + 28 beats 64 + 100000) and inherits C's offset.
    ASSERT_EQ(a.noteOn(64), 2);
    expectOffsets(retuned(a, 4), {-C, 0, -B - C, 0}, "major triad");

    a.setLowestAnchored(true); // C keeps its tempered pitch; everything moves by +C
    expectOffsets(retuned(a, 4), {0, C, -B, C}, "anchored triad");
    EXPECT_EQ(a.getLowestVoice(), 0);

    // Releasing C: E (a minor third below G) pairs with G at deviation 0.
    EXPECT_EQ(a.noteOff(60), 0);
    EXPECT_FALSE(a.record(0)->active);
    expectOffsets(retuned(a, 4), {0, 0, 0, 0}, "minor third");
    EXPECT_EQ(a.getLowestVoice(), 2);
    EXPECT_EQ(a.noteOff(50), -1); // no voice: no record changes
}

TEST(ITVoiceAllocator, OffsetsFollowTheNotesWhateverTheirVoices)
{
    // The triad on voices in every order. Which note of the fifth becomes the root depends on the
    // order, and a partner on a later voice is tuned first; anchored on C, the result is the same.
    const int triad[3] = {60, 64, 67};
    const float want[3] = {0.0f, -B, C}; // by note
    std::vector<int> order = {0, 1, 2};
    do
    {
        ITVoiceAllocator a(3, 3);
        a.setLowestAnchored(true);
        for (int v = 0; v < 3; ++v)
            ASSERT_EQ(a.noteOn(triad[order[(size_t)v]]), v);
        const std::vector<float> got = retuned(a, 3);
        for (size_t v = 0; v < 3; ++v)
            EXPECT_NEAR(got[v], want[order[v]], 1e-8f)
                << "order " << order[0] << order[1] << order[2] << ", voice " << v;
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ITVoiceAllocator, IntervalTableCases)
{
    struct Case
    {
        int low, high;
        float lowOffset, highOffset; // with no anchor
        const char *what;
    };
    const Case cases[] = {
        {60, 62, -A, 0, "major second"},
        {60, 65, C, 0, "fourth: deviation -C applied downwards"},
        {60, 68, -B, 0, "minor sixth"},
        {60, 72, 0, 0, "octave"},
        {60, 66, 0, 0, "tritone still pairs, at deviation 0"},
        {60, 79, -C, 0, "octave and a fifth"},
        {40, 78, -A, 0, "three octaves and a second (cost 100007)"},
        {30, 90, 0, 0, "beyond four octaves: both roots"},
    };
    for (const Case &c : cases)
    {
        ITVoiceAllocator a(2, 2);
        a.noteOn(c.low);
        a.noteOn(c.high);
        expectOffsets(retuned(a, 2), {c.lowOffset, c.highOffset}, c.what);
    }

    ITVoiceAllocator tritone(2, 2);
    tritone.noteOn(60);
    tritone.noteOn(66);
    tritone.retune(nullptr, nullptr);
    EXPECT_EQ(tritone.record(0)->reference, tritone.record(1));
    ITVoiceAllocator far(2, 2);
    far.noteOn(30);
    far.noteOn(90);
    far.retune(nullptr, nullptr);
    EXPECT_TRUE(far.record(0)->root);
    EXPECT_TRUE(far.record(1)->root);
}

TEST(ITVoiceAllocator, AnchorShiftsEveryVoiceAndFreeVoicesGetTheShiftAlone)
{
    ITVoiceAllocator a(3, 3);
    a.setLowestAnchored(true);
    a.noteOn(55); // G below C: tuned +C against C
    a.noteOn(60);
    expectOffsets(retuned(a, 3), {0, -C, -C}, "anchored on G");
    EXPECT_EQ(a.getLowestVoice(), 0);

    a.noteOn(62); // steals nothing: voice 2; D pairs with C (60 + 38)
    expectOffsets(retuned(a, 3), {0, -C, A - C}, "D added");

    a.noteOn(48); // all busy: the oldest voice (G) is stolen; the record follows
    EXPECT_EQ(a.record(0)->note, 48);
    EXPECT_EQ(a.getLowestVoice(), 0);
}

TEST(ITVoiceAllocator, WithoutRecordsRetuneLeavesTheOutputAlone)
{
    for (int count : {0, 5})
    {
        ITVoiceAllocator a(count, 4);
        EXPECT_EQ(a.noteOn(60), -1);
        EXPECT_EQ(a.record(0), nullptr);
        float offsets[4] = {7, 7, 7, 7};
        int changed = 0;
        a.retune(&changed, offsets);
        EXPECT_EQ(changed, 0) << count;
        EXPECT_EQ(offsets[0], 7.0f) << count;
    }
}
