/*
 * Drives the resonator effect directly, without a host wrapper: a test latches values on the
 * control ports, fills the two input buffers, calls process and reads the outputs or the inner
 * elements. The fixture gives every test a freshly initialised engine whose input pointers refer
 * to its own vectors. A latched value takes effect in the next process call, which passes it on to
 * the left and right filters, resonators and envelope matchers. Ramps and fades advance with those
 * calls, so the number and length of the calls are part of what is tested.
 */
#include "modules/resonator/NanoObject.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>
#include <vector>

namespace
{
const float RATE = 44100.0f;

struct NanoObjectEngine : ::testing::Test
{
    std::unique_ptr<NanoObject> o = std::make_unique<NanoObject>();
    std::vector<float> left = std::vector<float>(256, 0.0f);
    std::vector<float> right = std::vector<float>(256, 0.0f);

    // The engine keeps bare pointers into left and right, so a test may overwrite the samples but
    // must not make the vectors grow. Calling this again in the middle of a test puts the engine
    // back to its starting state and leaves the samples alone.
    void SetUp() override
    {
        o->clearState();
        o->init(RATE);
        o->inputLeft = left.data();
        o->inputRight = right.data();
    }

    // A sine of the given amplitude at 441 Hz on both channels, continuing from sample `start`.
    void sine(float amplitude, long start)
    {
        // One period is exactly 100 samples. All 256 are filled even when a call renders only 64,
        // so the next start has to advance by the rendered length to keep the phase continuous.
        for (int j = 0; j < 256; ++j)
            left[j] = right[j] = amplitude * sinf(6.2831855f * 441.0f * (float)(start + j) / RATE);
    }

    bool allFinite(int n) const
    {
        for (int j = 0; j < n; ++j)
            if (!isfinite(o->outputLeft[j]) || !isfinite(o->outputRight[j]))
                return false;
        return true;
    }
};
} // namespace

TEST_F(NanoObjectEngine, AfterClearAndInitTheControlsReadTheirDefaults)
{
    // In port order, 0 to 11. The ports must also be dirty after init, so that the first process
    // call hands the defaults on to the inner elements.
    const float defaults[NanoObject::kControlPortCount] = {1, 261.62558f, -1,  0.25f, 0, 0.005f,
                                                           0, 0,          120, 0,     1, 0};
    for (int i = 0; i < NanoObject::kControlPortCount; ++i)
    {
        EXPECT_FLOAT_EQ(o->controlPort(i).value, defaults[i]) << o->controlPort(i).name;
        EXPECT_FLOAT_EQ(o->controlPort(i).current, defaults[i]) << o->controlPort(i).name;
        EXPECT_TRUE(o->controlPort(i).dirty) << o->controlPort(i).name;
    }
    EXPECT_STREQ(o->controlPort(0).name, "kDruvelType");
    EXPECT_STREQ(o->controlPort(11).name, "kSyncReset");
    EXPECT_EQ(o->kLimiterActive.value, 0.0f);
    EXPECT_EQ(o->kLimiterClip.value, 0.0f);
    EXPECT_EQ(o->bypassSwitchL.pending, -1);
}

TEST_F(NanoObjectEngine, TypeTakesTheFloorAndIsHeldToTwo)
{
    // The control's 0, 1 and 2 reach the resonators as types 1, 3 and 5. Here 2.7 is floored to 2
    // and becomes 5; further down, 5.0 is held to 2.
    o->kDruvelType.latch(2.7f);
    o->process(44);
    EXPECT_EQ(o->kDruvelType.current, 2.0f);
    EXPECT_EQ(o->resonatorL.block.kType.current, 5.0f) << "type 2 is the plate";
    o->kDruvelType.latch(0.0f);
    o->process(44);
    EXPECT_EQ(o->resonatorR.block.kType.current, 1.0f) << "type 0 is the uniform bar";
    o->kDruvelType.latch(5.0f);
    o->process(44);
    EXPECT_EQ(o->kDruvelType.current, 2.0f);
}

TEST_F(NanoObjectEngine, DefaultsDriveMembraneResonatorsShortDecaysAndTheToneCutoffs)
{
    o->process(44);
    for (NanoElement<NanoModalResonator> *r : {&o->resonatorL, &o->resonatorR})
    {
        EXPECT_EQ(r->block.kType.current, 3.0f);
        // The default pitch of 261.62558 Hz sits just under the resonator's zero point.
        EXPECT_NEAR(r->block.kPitch.current, -0.0000967f, 2e-6f);
        EXPECT_FLOAT_EQ(r->block.kDecay0.current, 0.05f) << "decay 0.005 held at the minimum";
        EXPECT_FLOAT_EQ(r->block.kGamma.current, -1.0f);
        EXPECT_FLOAT_EQ(r->block.kExciX.current, 0.25f);
    }
    // The matcher has a higher floor than the resonator: the same decay of 0.005 becomes 0.1 here
    // and 0.05 there.
    EXPECT_FLOAT_EQ(o->envelopeMatcherL.block.kReleaseTime.current, 0.1f);
    EXPECT_FLOAT_EQ(o->envelopeMatcherR.block.kReleaseTime.current, 0.1f);
    EXPECT_FLOAT_EQ(o->kDruvelDecay.current, 0.005f) << "the control keeps its own value";
    // With tone at 0 the high-pass lies an octave below the pitch, 261.63 / 2 = 130.81 Hz, and the
    // low-pass six octaves above it, 261.63 x 64 = 16744 Hz.
    EXPECT_NEAR(o->highPassL.block.kCutoff.current, 130.81f, 0.01f);
    EXPECT_NEAR(o->lowPassR.block.kCutoff.current, 16744.0f, 1.0f);

    o->kDruvelTone.latch(1.0f);
    o->process(44);
    // Tone 1 moves the low-pass to 4096 times the pitch, far above half the sample rate, so it
    // stops at 22050 Hz. The high-pass goes to 8 times the pitch, 2093 Hz.
    EXPECT_FLOAT_EQ(o->lowPassL.block.kCutoff.current, RATE * 0.5f) << "1,071,618 Hz held";
    EXPECT_NEAR(o->highPassR.block.kCutoff.current, 2093.0f, 0.5f);
}

TEST_F(NanoObjectEngine, DecayChangeReachesBothChannelsInTheSameCall)
{
    // This call uses up the defaults, so the next one has only the decay change to pass on. Were
    // the change spent on the left channel, the right one would stay at 0.05 and 0.1.
    o->process(44);
    o->kDruvelDecay.latch(1.5f);
    o->process(44);
    EXPECT_FLOAT_EQ(o->resonatorL.block.kDecay0.current, 1.5f);
    EXPECT_FLOAT_EQ(o->resonatorR.block.kDecay0.current, 1.5f);
    EXPECT_FLOAT_EQ(o->envelopeMatcherL.block.kReleaseTime.current, 1.5f);
    EXPECT_FLOAT_EQ(o->envelopeMatcherR.block.kReleaseTime.current, 1.5f);
}

TEST_F(NanoObjectEngine, WetGainGlidesToTwoInTheFirstCallUnlessJumped)
{
    // A constant, non-zero input keeps the mixer output away from zero, so dividing by it below
    // yields the gain alone.
    left.assign(256, 0.5f);
    right.assign(256, 0.5f);
    o->process(64);
    // The gain climbs from 1 to 2 over the 64 samples and has already taken its first step at
    // sample 0: 1 + 1/64 there, and the full 2 at sample 63.
    EXPECT_NEAR(o->wetGainL.output[0] / o->dryWetMixL.output[0], 1.0f + 1.0f / 64.0f, 1e-4f);
    EXPECT_NEAR(o->wetGainL.output[63] / o->dryWetMixL.output[63], 2.0f, 1e-4f);

    SetUp();
    // Ends the ramps before any audio is rendered, so the gain is 2 from the first sample on.
    o->jumpToTargets();
    o->process(64);
    for (int j : {0, 31, 63})
        EXPECT_NEAR(o->wetGainR.output[j] / o->dryWetMixR.output[j], 2.0f, 1e-4f) << j;
}

TEST_F(NanoObjectEngine, SyncPortsChangeNothing)
{
    std::unique_ptr<NanoObject> other = std::make_unique<NanoObject>();
    other->clearState();
    other->init(RATE);
    other->inputLeft = left.data();
    other->inputRight = right.data();
    other->kSyncTempo.latch(90.0f);
    other->kSyncPlaying.latch(1.0f);
    other->kSyncPlayingPosition.latch(-40.0f);
    other->kSyncReset.latch(1.0f);
    for (long b = 0; b < 40; ++b)
    {
        sine(0.5f, b * 64);
        o->process(64);
        other->process(64);
        // Exact equality is intended: both engines do the same arithmetic on the same input, so
        // any influence of the sync ports would show.
        for (int j = 0; j < 64; ++j)
            ASSERT_EQ(o->outputLeft[j], other->outputLeft[j]) << "block " << b;
    }
    // The value did arrive, negative as it is; the equal outputs are not the result of a lost
    // latch.
    EXPECT_FLOAT_EQ(other->kSyncPlayingPosition.value, -40.0f);
}

TEST_F(NanoObjectEngine, SilenceSendsTheElementsToSleepAfterAboutOneSecond)
{
    auto asleep = [this]()
    {
        return !o->highPassL.awake && !o->lowPassR.awake && !o->resonatorL.awake &&
               !o->resonatorR.awake && !o->envelopeMatcherL.awake && !o->envelopeMatcherR.awake;
    };
    int calls = 0;
    // The limit of 2000 calls, about two seconds, only ends the loop if the elements never fall
    // asleep. One second is about 1002 calls of 44 samples.
    for (; calls < 2000 && !asleep(); ++calls)
        o->process(44);
    EXPECT_NEAR(calls * 44 / RATE, 1.0, 0.01);
    EXPECT_TRUE(allFinite(44));
    // A sound wakes the chain again.
    sine(0.5f, 0);
    o->process(44);
    EXPECT_TRUE(o->highPassL.awake);
}

TEST_F(NanoObjectEngine, BypassFromTheFirstCallCopiesTheInputAtUnity)
{
    // Latched before any call, so there is no earlier state to fade from and the very first sample
    // must already equal the input.
    o->kDruvelBypass.latch(1.0f);
    for (long b = 0; b < 4; ++b)
    {
        sine(0.8f, b * 64);
        o->process(64);
        for (int j = 0; j < 64; ++j)
            ASSERT_NEAR(o->outputLeft[j], left[j], 1e-6f) << "block " << b << " sample " << j;
    }
}

TEST_F(NanoObjectEngine, BypassSwitchedOnCrossFadesTheDirectPathInWithinTheCall)
{
    // The engine has to have run with bypass off first; otherwise the switch would take effect at
    // once, without a fade.
    for (long b = 0; b < 20; ++b)
    {
        sine(0.8f, b * 64);
        o->process(64);
    }
    o->kDruvelBypass.latch(1.0f);
    sine(0.8f, 20 * 64);
    o->process(64);
    // The direct path's gain is j / 64: 0 at the first sample, one half at sample 32 and 63/64 at
    // the last.
    for (int j = 0; j < 64; ++j)
        EXPECT_FLOAT_EQ(o->bypassSwitchL.output[1][j], left[j] * (float)j / 64.0f) << j;
    EXPECT_TRUE(allFinite(64));
}

TEST_F(NanoObjectEngine, DryOnlyMixOfAFullScaleInputComesOutNearTheLimiterThreshold)
{
    o->kDruvelMix.latch(-1.0f);
    float peak = 0.0f;
    for (long b = 0; b < 400; ++b)
    {
        sine(1.0f, b * 64);
        o->process(64);
        // The mix moves by 0.01 per call, so it needs 100 calls to get from 0 to -1. Measuring
        // from call 300 leaves the limiter time to settle as well.
        if (b >= 300)
            for (int j = 0; j < 64; ++j)
                peak = fmaxf(peak, fabsf(o->outputLeft[j]));
    }
    // 0.891251 is -1 dB, 10 to the power of -1/20. The input peaks at 1, so the limiter must be at
    // work.
    EXPECT_NEAR(peak, 0.891251f, 0.02f);
    EXPECT_EQ(o->kLimiterActive.value, 1.0f);
}

TEST_F(NanoObjectEngine, NonFiniteInputSamplesNeverLeaveTheOutputNonFinite)
{
    for (long b = 0; b < 10; ++b)
    {
        sine(0.5f, b * 64);
        // Only this block carries bad samples, as sine refills the buffers each time. The later
        // blocks matter too: a NaN caught in a recursive filter would stay there for good.
        if (b == 3)
        {
            left[5] = NAN;
            right[9] = INFINITY;
            left[20] = -INFINITY;
        }
        o->process(64);
        ASSERT_TRUE(allFinite(64)) << "block " << b;
    }
    float peak = 0.0f;
    for (int j = 0; j < 64; ++j)
        peak = fmaxf(peak, fabsf(o->outputLeft[j]));
    // Muting the output for good would also keep it finite, so the last block must still carry
    // signal.
    EXPECT_GT(peak, 0.1f) << "still sounding";
}
