// The delayed vibrato: delay and fade timing, the rate floor, the depths and the gate threshold.
#include "modules/dsp/sine_polynomial.h"
#include "modules/voice/VoltageVibrato.h"
#include "tests/modules/voice/lone_voice_module.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
enum
{
    delayId = 1,
    fadeId = 2,
    rateId = 3,
    amountId = 4,
    depthId = 5,
};

using Vibrato = LoneVoiceModule<VoltageVibrato>;

// Gate low for `low` samples, then high.
std::vector<float> rise_after(int n, int low, float level = 1.0f)
{
    std::vector<float> g((size_t)n, level);
    std::fill(g.begin(), g.begin() + low, 0.0f);
    return g;
}
} // namespace

TEST(VoltageVibrato, StartsWithItsSnapPendingAndRunsOnlyTheUndelayedShare)
{
    Vibrato v;
    EXPECT_TRUE(v.object().isSnapPending());
    v.set(depthId, 0.1f);
    v.set(amountId, 0.16666667f);
    // Before the first rise the fade level is 0: "amount" has no effect.
    const std::vector<float> out = v.run(4800);
    EXPECT_FALSE(v.object().isSnapPending());
    EXPECT_NEAR(out[4799], sine_polynomial(4800 * 0.25f / 48000.0f) * 0.1f, 1e-5f);
    EXPECT_EQ(v.object().getFadeLevel(), 0.0f);
}

TEST(VoltageVibrato, DelayThenLinearFadeOfTheDelayedShare)
{
    Vibrato v;
    v.set(delayId, 0.5f);
    v.set(fadeId, 1.0f);
    v.set(amountId, 0.16666667f);
    v.set(rateId, 5.0f);
    const int n = 24000 + 48000 + 100;
    std::vector<float> signal((size_t)n, 3.0f);
    const std::vector<float> out = v.run(n, {rise_after(n, 0), signal});
    // No undelayed depth: the output is the signal through the whole delay.
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ(out[(size_t)i], 3.0f) << i;
    // The fade starts 24,000 samples after the rise, one step past phase 0, still without the
    // delayed share; then the share grows by 1/48000 per sample.
    EXPECT_EQ(out[24000], 3.0f);
    const float inc = 5.0f / 48000.0f;
    for (int k : {1, 100, 12000, 40000})
    {
        const float level = (float)(k - 1) / 48000.0f;
        const float phase = fmodf((float)(k + 1) * inc, 1.0f);
        EXPECT_NEAR(out[(size_t)(24000 + k)] - 3.0f, sine_polynomial(phase) * 0.16666667f * level,
                    2e-3f)
            << k;
    }
    EXPECT_NEAR(v.object().getFadeLevel(), 1.0f, 1e-3f);
    EXPECT_EQ(v.object().getState(), VoltageVibrato::running);
}

TEST(VoltageVibrato, NoDelayNoFadeStartsAtFullDepthOneStepPastZero)
{
    Vibrato v;
    v.set(amountId, 0.1f);
    const std::vector<float> out = v.run(1000, {rise_after(1000, 500, 0.1f)});
    const float inc = 0.25f / 48000.0f;
    EXPECT_EQ(out[500], sine_polynomial(inc) * 0.0f); // the rise sample has no delayed share
    EXPECT_EQ(v.object().getFadeLevel(), 1.0f);       // a gate of exactly 0.1 counts as high
    EXPECT_NEAR(out[501], sine_polynomial(2.0f * inc) * 0.1f, 1e-7f);
}

TEST(VoltageVibrato, RateFloorNegativeDepthAndBrokenModulation)
{
    Vibrato slow;
    slow.set(depthId, 0.1f);
    slow.modulate(rateId, -5.0f); // 0.25 - 5 is held at 0.1 Hz
    slow.run(1000);
    EXPECT_NEAR(slow.object().getPhase(), 1000.0f * 0.1f / 48000.0f, 1e-6f);

    Vibrato inverted;
    inverted.set(depthId, 0.05f);
    inverted.modulate(depthId, -0.1f);
    for (float x : inverted.run(4800, {{}, std::vector<float>(4800, 2.0f)}))
        ASSERT_EQ(x, 2.0f);

    // Modulation that is no number plays as none: the phase and the output stay finite.
    Vibrato broken;
    broken.set(depthId, 0.1f);
    broken.modulate(rateId, NAN);
    broken.modulate(depthId, NAN);
    const std::vector<float> out = broken.run(2400);
    EXPECT_NEAR(broken.object().getPhase(), 2400.0f * 0.25f / 48000.0f, 1e-6f);
    EXPECT_NEAR(out[2399], sine_polynomial(2400.0f * 0.25f / 48000.0f) * 0.1f, 1e-5f);
}

TEST(VoltageVibrato, ResetKeepsTheFadeTargetAndSnapsAgain)
{
    Vibrato v;
    v.set(delayId, 1.0f);
    v.set(fadeId, 1.0f);
    v.run(48000 + 100, {rise_after(48100, 0)});
    EXPECT_EQ(v.object().getState(), VoltageVibrato::fading);
    v.bench.m->reset(v.bench.m);
    EXPECT_EQ(v.object().getFadeLevel(), 1.0f);
    EXPECT_EQ(v.object().getState(), VoltageVibrato::running);
    EXPECT_EQ(v.object().getPhase(), 0.0f);
    EXPECT_TRUE(v.object().isSnapPending());
}
