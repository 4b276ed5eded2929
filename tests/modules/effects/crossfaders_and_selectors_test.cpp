// The crossfaders and selectors: the mix gains with their shaping and centre compensation, the
// glide and its jump after setup and reset, the stereo blend, the smooth and the hard selector.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/MirdelStereoCrossfade.h"
#include "modules/effects/SmoothStereoSelector.h"
#include "modules/effects/StereoMixWithGain.h"
#include "modules/effects/StereoMultiSelector.h"
#include "platform/last_error.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// The first is added to Mix before the sum is held to its range; the second multiplies Gain by 2
// to its power, so Gain 0.5 with a modulator of 2 acts as 2.
const int mixAutoModulator = 2743, gainAutoModulator = 2746;

// Input k (1-based) holds the constant values[k - 1].
void hold(ModuleBench &t, const std::vector<float> &values)
{
    // The shorter of the two lists sets the end: surplus values are dropped and inputs without a
    // value keep what they had.
    for (size_t k = 0; k < values.size() && k < t.in.size(); ++k)
        std::fill(t.in[k].begin(), t.in[k].end(), values[k]);
}

// Pair k of the selectors holds k + 1 on the left and -(k + 1) on the right.
void hold_pairs(ModuleBench &t)
{
    // Opposite signs show swapped channels, and starting from 1 keeps pair 0 distinct from
    // silence. An odd last input would be left alone.
    for (size_t k = 0; 2 * k + 1 < t.in.size(); ++k)
    {
        std::fill(t.in[2 * k].begin(), t.in[2 * k].end(), (float)k + 1.0f);
        std::fill(t.in[2 * k + 1].begin(), t.in[2 * k + 1].end(), -((float)k + 1.0f));
    }
}
} // namespace

TEST(CrossfadersAndSelectors, MixGainsFollowMixShapeAndCompensation)
{
    // Mix m weighs A by (1 - m) / 2 and B by (1 + m) / 2, so Mix 0.5 with Gain 2 gives 0.5 and
    // 1.5. The exponent acts on the weight, 0.5 squared being 0.25. Compensation c multiplies the
    // centre by 2^(c / 6), so 6 turns 0.5 into 1.
    const struct
    {
        const char *what;
        std::vector<std::pair<int, float>> settings;
        float a, b; // the weights of sources A and B
    } cases[] = {
        {"Mix -1", {{0, -1.0f}}, 1.0f, 0.0f},
        {"Mix +1", {{0, 1.0f}}, 0.0f, 1.0f},
        {"centre", {}, 0.5f, 0.5f},
        {"centre, compensation 3", {{2, 3.0f}}, 0.70710677f, 0.70710677f},
        {"centre, compensation 6", {{2, 6.0f}}, 1.0f, 1.0f},
        {"centre, exponent 2", {{1, 2.0f}}, 0.25f, 0.25f},
        {"Gain 2 with Mix 0.5", {{0, 0.5f}, {3, 2.0f}}, 0.5f, 1.5f},
        {"Gain times 2^modulator", {{3, 0.5f}, {gainAutoModulator, 2.0f}}, 1.0f, 1.0f},
        {"Mix plus its modulator, held to 1", {{0, 0.5f}, {mixAutoModulator, 4.0f}}, 0.0f, 1.0f},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_standard_module<StereoMixWithGain>("44100 1024 mg"));
        // Inputs 1 and 2 are source A, 3 and 4 source B. With these values a swapped source or
        // channel changes the sums.
        hold(t, {1.0f, 2.0f, 4.0f, 8.0f});
        for (const auto &[id, value] : c.settings)
            t.set(id, MESSAGE_VALUE, value);
        t.process(16); // the first block after setup takes its gains at once
        EXPECT_NEAR(t.out[0][0], c.a * 1.0f + c.b * 4.0f, 1e-5f) << c.what;
        EXPECT_NEAR(t.out[1][15], c.a * 2.0f + c.b * 8.0f, 1e-5f) << c.what;
    }
}

// With A's left input at 1 and the others at 0, the left output is A's weight itself and the glide
// can be read from it directly.
TEST(CrossfadersAndSelectors, MixChangesGlideOver50MsButJumpAfterAReset)
{
    ModuleBench t(create_standard_module<StereoMixWithGain>("44100 1024 mg"));
    hold(t, {1.0f, 0.0f, 0.0f, 0.0f});
    // This block uses up the jump that follows setup; without it the Mix change below would be
    // taken at once instead of gliding.
    t.process(8);
    ASSERT_FLOAT_EQ(t.out[0][7], 0.5f);
    t.set(StereoMixWithGain::mixId, MESSAGE_VALUE, -1.0f);
    std::vector<float> out;
    // Five blocks make 2560 frames, enough to hold the whole glide of 2205 and cross several block
    // edges on the way.
    for (int block = 0; block < 5; ++block)
    {
        t.process(512);
        out.insert(out.end(), t.out[0].begin(), t.out[0].begin() + 512);
    }
    EXPECT_EQ(out[0], 0.5f);
    // Frame 1102 is half way through the glide, so the weight is half way from 0.5 to 1.
    EXPECT_NEAR(out[1102], 0.75f, 1e-3f);
    EXPECT_LT(out[2204], 1.0f);
    EXPECT_EQ(out[2205], 1.0f); // 50 ms at 44.1 kHz

    // The new Mix is set before the reset, so the reset lands on it and A is gone from the first
    // frame.
    t.set(StereoMixWithGain::mixId, MESSAGE_VALUE, 1.0f);
    t.m->reset(t.m);
    t.process(4);
    EXPECT_EQ(t.out[0][0], 0.0f);
}

TEST(CrossfadersAndSelectors, MixGainsThatWouldOverflowKeepTheRampsFinite)
{
    ModuleBench t(create_standard_module<StereoMixWithGain>("44100 1024 mg"));
    hold(t, {1.0f, 1.0f, 1.0f, 1.0f});
    t.set(StereoMixWithGain::gainId, MESSAGE_VALUE, 1e30f);
    t.set(gainAutoModulator, MESSAGE_VALUE, 1e6f); // 2^1e6 would be infinite, times 0 a NaN
    t.set(StereoMixWithGain::mixId, MESSAGE_VALUE, -1.0f);
    // Rendering between the changes makes the module take in the extreme gains, so a bad value
    // would get into the ramps themselves.
    t.process(64);
    t.set(StereoMixWithGain::middleDbCompensationId, MESSAGE_VALUE, 1e38f);
    t.process(64);
    // Back to sane settings: the gains glide back from finite values.
    t.set(StereoMixWithGain::gainId, MESSAGE_VALUE, 1.0f);
    t.set(gainAutoModulator, MESSAGE_VALUE, 0.0f);
    t.set(StereoMixWithGain::middleDbCompensationId, MESSAGE_VALUE, 0.0f);
    // The reset ends the glide, so frame 63 already shows the final gain of 1. A NaN left in a
    // ramp would still be heard here.
    t.m->reset(t.m);
    t.process(64);
    EXPECT_EQ(t.out[0][63], 1.0f);
    EXPECT_EQ(t.out[1][63], 1.0f);
}

TEST(CrossfadersAndSelectors, StereoCrossfadeBlendsTheChannels)
{
    // Crossfade c leaves input 1 with a weight of (1 + c) / 2 on the left and (1 - c) / 2 on the
    // right: 0 is an even mix of both channels, 1 keeps them apart.
    const struct
    {
        float crossfade, left, right; // inputs 1 and 0
    } cases[] = {{0.0f, 0.5f, 0.5f}, {0.5f, 0.75f, 0.25f}, {1.0f, 1.0f, 0.0f}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_standard_module<MirdelStereoCrossfade>("44100 1024 xf"));
        hold(t, {1.0f, 0.0f});
        t.set(MirdelStereoCrossfade::crossfadeId, MESSAGE_VALUE, c.crossfade);
        t.process(442); // 10 ms of glide, then settled
        EXPECT_FLOAT_EQ(t.out[0][441], c.left) << c.crossfade;
        EXPECT_FLOAT_EQ(t.out[1][441], c.right) << c.crossfade;
    }
}

TEST(CrossfadersAndSelectors, SmoothSelectorCrossfadesLinearlyOver441Frames)
{
    ModuleBench t(create_standard_module<SmoothStereoSelector>("44100 1024 ss"));
    hold_pairs(t);
    t.process(64);
    EXPECT_EQ(t.out[0][63], 1.0f) << "pair 0 from the start";
    t.set(SmoothStereoSelector::selectorId, MESSAGE_VALUE, 3.0f);
    t.process(512);
    for (int i : {0, 100, 220, 440})
    {
        // At frame 220 the weight is about 0.501, so the left output is about 0.501 x 1 + 0.499 x
        // 4 = 2.497.
        const float w = 1.0f - (float)i / 441.0f; // pair 0's weight
        EXPECT_NEAR(t.out[0][(size_t)i], w * 1.0f + (1.0f - w) * 4.0f, 1e-4f) << i;
        EXPECT_NEAR(t.out[1][(size_t)i], -(w * 1.0f + (1.0f - w) * 4.0f), 1e-4f) << i;
    }
    // From frame 441 the old pair's weight is exactly 0, so the comparison needs no tolerance.
    EXPECT_EQ(t.out[0][441], 4.0f);
    EXPECT_EQ(t.out[1][511], -4.0f);

    // Only an exact pair number selects: 2.5 fades everything out.
    t.set(SmoothStereoSelector::selectorId, MESSAGE_VALUE, 2.5f);
    t.process(512);
    EXPECT_EQ(t.out[0][441], 0.0f);
    EXPECT_EQ(t.out[1][511], 0.0f);
    t.set(SmoothStereoSelector::selectorId, MESSAGE_VALUE, 9.0f);
    // Without the reset, pair 9 would still be near the start of its fade and the first frame
    // close to 0.
    t.m->reset(t.m);
    t.process(4);
    EXPECT_EQ(t.out[0][0], 10.0f) << "a reset ends the fades";
}

TEST(CrossfadersAndSelectors, MultiSelectorCopiesTheChosenPairOrSilence)
{
    {
        // The pair count comes after rate and block size and before the name; 3 pairs make 6
        // inputs, while the outputs stay at 2.
        ModuleBench t(create_standard_module<StereoMultiSelector>("44100 1024 3 sel"));
        ASSERT_NE(t.m, nullptr);
        EXPECT_EQ(t.m->num_inputs, 6);
        EXPECT_EQ(t.m->num_outputs, 2);
        EXPECT_STREQ(t.m->name, "sel");
    }
    ModuleBench t(create_standard_module<StereoMultiSelector>("44100 1024 4 sel"));
    ASSERT_EQ(t.m->num_inputs, 8);
    hold_pairs(t);
    // The choice is truncated toward zero, so 2.7 picks pair 2 and -0.5 still picks pair 0. With 4
    // pairs, 4 and -1 are outside and give silence. The huge values do not fit an int, so the
    // range has to be checked before the conversion.
    const struct
    {
        float choice, left;
    } cases[] = {{0.0f, 1.0f}, {2.7f, 3.0f},  {3.0f, 4.0f},  {-0.5f, 1.0f},
                 {4.0f, 0.0f}, {-1.0f, 0.0f}, {1e38f, 0.0f}, {-1e38f, 0.0f}};
    for (const auto &c : cases)
    {
        t.set(StereoMultiSelector::choiceId, MESSAGE_VALUE, c.choice);
        t.process(32);
        EXPECT_EQ(t.out[0][31], c.left) << c.choice;
        // For silence this compares with -0.0, which equals 0.0, so one table column serves both
        // cases.
        EXPECT_EQ(t.out[1][31], -c.left) << c.choice;
    }
}

TEST(CrossfadersAndSelectors, MultiSelectorRefusesCountsOutside1To64)
{
    // Besides counts just outside the range, the list has a missing count, where the name stands
    // in its place, and one too large for an int.
    for (const char *text : {"44100 1024 0 sel", "44100 1024 -3 sel", "44100 1024 65 sel",
                             "44100 1024 sel", "44100 1024 99999999999 sel"})
    {
        // A known text is put in first, so a message left by the previous attempt cannot satisfy
        // the check.
        last_error_set("none");
        EXPECT_EQ(create_standard_module<StereoMultiSelector>(text), nullptr) << text;
        EXPECT_NE(last_error_text().find("can't create stereo_multi_selector"), std::string::npos)
            << text << ": " << last_error_text();
    }
    // The upper limit itself is accepted, which pins the boundary from the other side.
    ModuleBench t(create_standard_module<StereoMultiSelector>("44100 1024 64 sel"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_EQ(t.m->num_inputs, 128);
}
