/*
 * Tests four level processors on blocks of constant or single-sample input: a stereo limiter, a
 * gate, an expander and an envelope matcher. Each fixture hands the block raw pointers to its
 * vectors, sets port values directly and renders, and state such as gains, followers and delayed
 * samples carries over from one render to the next. Many checks therefore need earlier renders to
 * settle the block first. Gain changes spread over a block, so tests look at single samples within
 * it as well as at the final gain.
 */
#include "modules/resonator/nano/NanoElement.h"
#include "modules/resonator/nano/NanoEnvelopeMatcher.h"
#include "modules/resonator/nano/NanoLimiter.h"
#include "modules/resonator/nano/NanoRmsExpander.h"
#include "modules/resonator/nano/NanoRmsGate.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
const float RATE = 44100.0f;

struct NanoLimiterBlock : ::testing::Test
{
    NanoLimiter limiter;
    std::vector<float> left = std::vector<float>(256, 0.0f);
    std::vector<float> right = std::vector<float>(256, 0.0f);

    void SetUp() override
    {
        limiter.init(RATE);
        limiter.inputLeft = left.data();
        limiter.inputRight = right.data();
    }

    void renderConstant(float l, float r, int n = 256)
    {
        // Refilling with the same 256 elements keeps the storage, so the pointers given to the
        // limiter in SetUp stay valid.
        left.assign(256, l);
        right.assign(256, r);
        limiter.render(n);
    }
};
} // namespace

TEST_F(NanoLimiterBlock, CoefficientsAtFortyFourPointOneKilohertz)
{
    // Inverts g = T / (1 + T). With T = 0.01603 this gives g = 0.01578, and a1 = (T - 1) / (T + 1)
    // = -0.96845 belongs to the same one-pole filter.
    const float attackT = limiter.attack.g / (1.0f - limiter.attack.g);
    EXPECT_NEAR(attackT, 0.0160299f, 1e-7f);
    EXPECT_NEAR(limiter.attack.g, 0.0157770f, 1e-7f);
    EXPECT_NEAR(limiter.attack.a1, -0.9684460f, 1e-7f);
    renderConstant(0.0f, 0.0f, 16); // the release set waits for the first render
    EXPECT_NEAR(limiter.release.a1, -0.9999231f, 1e-7f);
    EXPECT_NEAR(limiter.release.g / (1.0f - limiter.release.g), 3.84685e-5f, 1e-10f);
    EXPECT_FLOAT_EQ(limiter.release.k, limiter.release.g - limiter.release.a1 * limiter.release.g);
}

TEST_F(NanoLimiterBlock, QuietSignalPassesOneSampleLateAndLoudSignalSettlesAtTheThreshold)
{
    limiter.kThreshold.value = 0.5f;
    renderConstant(0.0f, 0.0f);
    left.assign(256, 0.0f);
    left[0] = 0.25f;
    right[3] = -0.25f;
    // Rendering 8 frames is enough to see both impulses leave one sample after they entered: index
    // 0 at 1 and index 3 at 4.
    limiter.render(8);
    EXPECT_EQ(limiter.outputLeft[0], 0.0f);
    EXPECT_EQ(limiter.outputLeft[1], 0.25f);
    EXPECT_EQ(limiter.outputRight[4], -0.25f);
    EXPECT_EQ(limiter.limiter_active.value, 0.0f);

    // A lone sample at twice the threshold comes out one sample later, scaled by the gain of that
    // later sample, which the attack has pulled below 0.98: the block reports limiting.
    left.assign(256, 0.0f);
    left[0] = 1.0f;
    limiter.render(8);
    EXPECT_EQ(limiter.outputLeft[0], 0.0f);
    EXPECT_LT(limiter.outputLeft[1], 0.98f);
    EXPECT_GT(limiter.outputLeft[1], 0.9f);
    EXPECT_EQ(limiter.limiter_active.value, 1.0f);

    // Held at 1.0 on the right, the output settles at the threshold and reports limiting, for both
    // channels alike.
    for (int b = 0; b < 4; ++b)
        renderConstant(0.2f, 1.0f);
    EXPECT_NEAR(limiter.outputRight[255], 0.5f, 1e-3f);
    // The louder right channel sets one gain of about 0.5 for both sides, so the left falls from
    // 0.2 to 0.1 although it is below the threshold itself. This keeps the stereo balance.
    EXPECT_NEAR(limiter.outputLeft[255], 0.1f, 1e-3f);
    EXPECT_EQ(limiter.limiter_active.value, 1.0f);
    EXPECT_EQ(limiter.clip.value, 0.0f);
}

TEST_F(NanoLimiterBlock, OutputBeyondUnityIsClippedAndReported)
{
    limiter.kThreshold.value = 1.0f;
    renderConstant(1.5f, -1.5f, 4); // the follower cannot catch the jump in one sample
    // Full limiting would need a gain of 1 / 1.5 = 0.67, which the attack has not reached by
    // sample 1, so the hard clip at 1 takes over.
    EXPECT_EQ(limiter.outputLeft[1], 1.0f);
    EXPECT_EQ(limiter.outputRight[1], -1.0f);
    EXPECT_EQ(limiter.clip.value, 1.0f);
    // The first quiet block still starts with the last loud sample, held back by the one-sample
    // delay. The flag is therefore read after the second.
    renderConstant(0.1f, 0.1f, 4);
    renderConstant(0.1f, 0.1f, 4);
    EXPECT_EQ(limiter.clip.value, 0.0f);
}

TEST_F(NanoLimiterBlock, InfiniteLevelDoesNotSilenceTheLimiterForGood)
{
    // A threshold of 0 makes every level infinite; so does an infinite sample.
    limiter.kThreshold.value = 0.0f;
    renderConstant(0.5f, 0.5f);
    limiter.kThreshold.value = 0.70710677f;
    renderConstant(INFINITY, 0.0f, 1);
    // About 30 s of quiet signal, 5167 blocks, gives the release time to recover. A follower left
    // at infinity or NaN would fail however long this ran.
    for (int b = 0; b < 30 * 44100 / 256; ++b)
        renderConstant(0.1f, 0.1f);
    for (int j = 0; j < 256; ++j)
        ASSERT_TRUE(isfinite(limiter.outputLeft[j]));
    EXPECT_NEAR(limiter.outputLeft[255], 0.1f, 1e-4f);
}

namespace
{
// A gate at level 0.01 on a constant input.
struct NanoGate : ::testing::Test
{
    NanoRmsGate gate;
    std::vector<float> input = std::vector<float>(256, 0.25f);

    void SetUp() override
    {
        gate.init(RATE);
        gate.input = input.data();
        gate.kGateLevel.value = 0.01f;
    }
};
} // namespace

TEST_F(NanoGate, HoldsAboutOnePointFourSecondsThenSilencesAndFadesBackIn)
{
    gate.kRMSInput.value = 0.5f;
    gate.render(256);
    EXPECT_EQ(gate.output[255], 0.25f);

    gate.kRMSInput.value = 0.001f; // below the level, and the peak is below the wake level
    int passed = 0;
    // The limit of 400 blocks is about 2.3 s, so a gate that fails to close ends the loop and
    // fails the time check. Blocks are counted whole, and the tolerance of 0.01 s is a little
    // under two of them.
    for (int b = 0; b < 400 && gate.output[0] != 0.0f; ++b)
    {
        gate.render(256);
        if (gate.output[0] != 0.0f)
            passed += 256;
    }
    EXPECT_NEAR((double)passed / RATE, 1.4, 0.01);
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ(gate.output[j], 0.0f);

    // Silence is written once: a closed gate leaves its buffer alone afterwards.
    gate.output[7] = 3.0f;
    gate.render(256);
    EXPECT_EQ(gate.output[7], 3.0f);
    // Puts the silence back by hand, since the closed gate will not do it.
    gate.output[7] = 0.0f;

    // The peak reopens it, fading from 0 to 1 across one block.
    gate.kPeakWakeLevel.value = 0.2f;
    gate.render(4);
    // Over 4 samples the gain takes the values 0.25, 0.5, 0.75 and 1, applied to an input of 0.25.
    EXPECT_FLOAT_EQ(gate.output[0], 0.25f * 0.25f);
    EXPECT_FLOAT_EQ(gate.output[1], 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(gate.output[3], 0.25f);
    gate.render(4);
    EXPECT_FLOAT_EQ(gate.output[0], 0.25f);
}

TEST_F(NanoGate, ReopeningDuringTheHoldFadesFromTheHoldGain)
{
    // With an input of 1 the output shows the applied gain directly.
    input.assign(256, 1.0f);
    // About 0.4 s closed brings the hold gain to 0.01.
    while (gate.gain > 0.01f)
        gate.render(64);
    const float held = gate.gain;
    EXPECT_NEAR(held, 0.01f, 0.001f);
    // During the hold the falling gain acts as a timer and is not applied, so the signal stays at
    // full level until the gate closes.
    EXPECT_EQ(gate.output[63], 1.0f); // still passing unchanged
    gate.kRMSInput.value = 0.02f;
    gate.render(4);
    // The fade starts from the held gain and not from 1, the level heard just before: from 0.01
    // the first sample is about 0.2575.
    const float step = (1.0f - held) / 4.0f;
    EXPECT_FLOAT_EQ(gate.output[0], held + step);
    EXPECT_FLOAT_EQ(gate.output[3], 1.0f);
}

TEST(NanoRmsExpander, GlidesToTheSquaredRatioBelowTheKneeOverOneBlock)
{
    struct Case
    {
        float rms, target;
    } cases[] = {{0.005f, 0.25f}, {0.02f, 1.0f}, {0.01f, 1.0f}, {1e-8f, 0.0f}};
    // Below the knee the gain is (rms / knee)^2, so 0.005 against 0.01 gives 0.25, and at or above
    // the knee it is 1. For 1e-8 the square would be 1e-12, but the expected value is a true 0.
    for (const Case &c : cases)
    {
        // A new expander for each case, because the glide starts from the gain left by the
        // previous block, and that is 1 after init.
        NanoRmsExpander expander;
        expander.init(RATE);
        std::vector<float> input(8, 1.0f);
        expander.input = input.data();
        expander.kKneeLevel.value = 0.01f;
        expander.kRMSInput.value = c.rms;
        expander.render(8);
        // Sample 0 still has the old gain and sample 7 is one step short of the target, which the
        // second block then holds throughout.
        for (int j = 0; j < 8; ++j)
            EXPECT_FLOAT_EQ(expander.output[j], 1.0f + (float)j * (c.target - 1.0f) / 8.0f)
                << "rms " << c.rms << " sample " << j;
        expander.render(8);
        EXPECT_FLOAT_EQ(expander.output[0], c.target) << "rms " << c.rms;
        EXPECT_FLOAT_EQ(expander.output[7], c.target) << "rms " << c.rms;
    }
}

namespace
{
struct NanoMatcher : ::testing::Test
{
    NanoEnvelopeMatcher matcher;
    std::vector<float> input = std::vector<float>(256, 0.05f); // RMS 0.05

    void SetUp() override
    {
        matcher.init(RATE);
        matcher.input = input.data();
        matcher.kReferenceEnvelope.value = 0.1f;
        matcher.kIntegrationTime.value = 0.0005f;
    }

    void warmUp()
    {
        // 25600 samples, about 0.58 s. Each block leaves 0.8 of the remaining distance in the log
        // domain, so after 400 blocks nothing measurable is left.
        for (int b = 0; b < 400; ++b)
            matcher.render(64);
    }
};
} // namespace

TEST_F(NanoMatcher, GainMovesAFifthOfTheWayPerBlockInTheLogDomainTowardsTheReferenceRatio)
{
    matcher.kIntegrationTime.value = 1e-6f; // the follower tracks every sample
    double expected = 1e-5;
    for (int b = 0; b < 6; ++b)
    {
        matcher.render(64);
        // The first block goes from 1e-5 to 1e-5 * 200000^0.2, about 1.15e-4. Equal ratios make
        // equal steps, so the gain rises quickly from tiny values.
        expected = expected * pow(2.0 / expected, 0.2); // reference 0.1 over RMS 0.05
        EXPECT_NEAR(matcher.gain, expected, expected * 1e-4) << "block " << b;
        // The last sample of a block already carries the complete new gain.
        EXPECT_NEAR(matcher.output[63], expected * 0.05, expected * 0.05 * 1e-4) << "block " << b;
    }
    warmUp();
    EXPECT_NEAR(matcher.gain, 2.0f, 1e-3f);
    matcher.kMaxGain.value = 1.0f;
    warmUp();
    EXPECT_NEAR(matcher.gain, 1.0f, 1e-3f) << "capped by kMaxGain";
}

TEST_F(NanoMatcher, InputBelowTheFloorDrivesTheGainTowardsTheFloorGain)
{
    warmUp();
    ASSERT_NEAR(matcher.gain, 2.0f, 1e-3f);
    // The input RMS of 0.05 is now under the floor, so the goal becomes the floor gain of 1e-5 in
    // place of the ratio 2. One block takes the gain from 2 to about 0.17.
    matcher.kMatchFloor.value = 0.1f;
    const double before = matcher.gain;
    matcher.render(64);
    EXPECT_NEAR(matcher.gain, before * pow(1e-5 / before, 0.2), before * 1e-4);
    warmUp();
    EXPECT_NEAR(matcher.gain, 1e-5f, 1e-7f);
}

TEST_F(NanoMatcher, HeldReferenceFallsSixtyDecibelsInTheReleaseTime)
{
    matcher.kReferenceEnvelope.value = 0.5f;
    matcher.render(64);
    // A rising reference is taken over within the block, and the release applies to falls.
    EXPECT_FLOAT_EQ(matcher.heldReference, 0.5f);
    matcher.kReferenceEnvelope.value = 0.0f;
    for (int b = 0; b < 344; ++b) // 22016 samples, against the 22050 of kReleaseTime 0.5 s
        matcher.render(64);
    // After 22016 samples the held value is about 0.000505, just above the 0.0005 that marks a
    // fall of 60 dB from 0.5.
    EXPECT_NEAR(matcher.heldReference, 0.5 * pow(0.001, 22016.0 / 22050.0), 1e-5);
    matcher.kReferenceEnvelopeMax.value = 0.0001f;
    matcher.render(64);
    EXPECT_FLOAT_EQ(matcher.heldReference, 0.0001f) << "limited by kReferenceEnvelopeMax";
}

TEST_F(NanoMatcher, IntegrationTimeShorterThanOneRadianPerSampleKeepsTheFollowerBounded)
{
    // 1e-6 s at 44.1 kHz would weigh the old mean by 1 - 142: the follower is held at the
    // squared input instead of diverging.
    matcher.kIntegrationTime.value = 1e-6f;
    for (int b = 0; b < 100; ++b)
        matcher.render(64);
    // The square of the constant input 0.05. Tracking it exactly is the limit case of ever shorter
    // integration times.
    EXPECT_NEAR(matcher.meanSquare, 0.0025f, 1e-7f);
    EXPECT_NEAR(matcher.gain, 2.0f, 1e-3f);
    for (int j = 0; j < 64; ++j)
        ASSERT_TRUE(isfinite(matcher.output[j]));
}

TEST_F(NanoMatcher, ZeroMaxGainSilencesWithoutLeavingTheGainStuckOrNaN)
{
    matcher.kMaxGain.value = 0.0f;
    warmUp();
    // The output is checked for being tiny and not for exact 0. The gain moves by ratios, so a
    // stored gain of 0 could not grow again, and the recovery below would fail.
    EXPECT_LT(matcher.output[63], 1e-30f);
    matcher.kMaxGain.value = 2.0f;
    warmUp();
    EXPECT_NEAR(matcher.gain, 2.0f, 1e-3f);
    EXPECT_NEAR(matcher.output[63], 0.1f, 1e-4f);
}

TEST(NanoEnvelopeMatcherElement, OuterPortsReachTheMatcher)
{
    NanoElement<NanoEnvelopeMatcher> e;
    e.init(RATE);
    std::vector<float> input(64, 0.05f);
    e.block.input = input.data();
    e.outer[0].latch(0.1f); // kReferenceEnvelope
    e.outer[4].latch(1.0f); // kMaxGain
    // Makes the follower track the input at once, so the result depends on the gain alone. The
    // reference asks for 0.1 / 0.05 = 2, the cap allows 1, and the output stays at the input level
    // of 0.05.
    e.outer[2].latch(1e-6f);
    for (int b = 0; b < 400; ++b)
        e.render(64);
    EXPECT_FLOAT_EQ(e.block.kMaxGain.current, 1.0f);
    EXPECT_NEAR(e.block.output[63], 0.05f, 1e-4f);
}
