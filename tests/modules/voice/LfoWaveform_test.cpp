// The LFO waveform generator: the shapes' values, the random kinds' draws and the line constants.
#include "modules/voice/LfoWaveform.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <vector>

namespace
{
LfoWaveform shaped(int kind, float p = 0.5f)
{
    LfoWaveform w;
    w.init();
    w.kind = kind;
    w.setPulseWidth(p);
    return w;
}
} // namespace

TEST(LfoWaveform, InitDrawsTwiceFromTheFifteenBitSource)
{
    srand(7);
    const int first = rand() & 32767, second = rand() & 32767;
    srand(7);
    LfoWaveform w;
    w.init();
    EXPECT_EQ(w.kind, LfoWaveform::sine);
    EXPECT_EQ(w.previousValue, (float)(2.0 * (first / 32768.0) - 1.0));
    EXPECT_EQ(w.heldValue, (float)(2.0 * (second / 32768.0) - 1.0));
    EXPECT_EQ(w.fallSlope, -4.0f);
    EXPECT_EQ(w.riseOffset, -3.0f);
    for (int i = 0; i < 1000; ++i)
    {
        w.drawRandom();
        ASSERT_GE(w.heldValue, -1.0f);
        ASSERT_LT(w.heldValue, 1.0f);
    }
}

TEST(LfoWaveform, ShapesAtTheirPhases)
{
    struct Case
    {
        int kind;
        float p, w, expected;
    } cases[] = {
        {LfoWaveform::sine, 0.5f, 0.0f, 0.0f},
        {LfoWaveform::sine, 0.5f, 0.25f, 0.99984f},
        {LfoWaveform::sine, 0.5f, 0.5f, 0.0f},
        {LfoWaveform::sine, 0.5f, 0.75f, -0.99984f},
        {LfoWaveform::sine, 0.5f, 1.0f, 0.0f},
        {LfoWaveform::square, 0.25f, 0.24f, -1.0f},
        {LfoWaveform::square, 0.25f, 0.25f, 1.0f},
        {LfoWaveform::invertedSquare, 0.25f, 0.24f, 1.0f},
        {LfoWaveform::invertedSquare, 0.25f, 0.25f, -1.0f},
        {LfoWaveform::triangle, 0.5f, 0.25f, 0.0f},
        {LfoWaveform::triangle, 0.5f, 0.5f, 1.0f},
        {LfoWaveform::triangle, 0.0f, 0.0f, 1.0f}, // a falling ramp
        {LfoWaveform::triangle, 0.0f, 0.75f, -0.5f},
        {LfoWaveform::triangle, 1.0f, 0.75f, 0.5f}, // a rising ramp
        {LfoWaveform::triangle, 1.0f, 1.0f, -1.0f}, // 0 / 0 answered as every width ends
        {LfoWaveform::rampUp, 0.5f, 0.25f, -0.5f},
        {LfoWaveform::rampDown, 0.5f, 0.25f, 0.5f},
        {LfoWaveform::skewedTriangle, 0.5f, 0.0f, 1.0f},
        {LfoWaveform::skewedTriangle, 0.5f, 0.5f, -1.0f},
        {LfoWaveform::skewedTriangle, 0.5f, 0.75f, 0.0f},
        {LfoWaveform::skewedTriangle, 0.5f, 1.0f, 1.0f},
        // It switches lines at p while they meet at 0.9 p + 0.05: a step at p.
        {LfoWaveform::skewedTriangle, 0.1f, 0.0999f, -0.4271429f},
        {LfoWaveform::skewedTriangle, 0.1f, 0.1f, -1.0930232f},
    };
    for (const Case &c : cases)
    {
        LfoWaveform w = shaped(c.kind, c.p);
        EXPECT_NEAR(w.value(c.w), c.expected, 2e-4f) << c.kind << " p " << c.p << " w " << c.w;
        EXPECT_EQ(w.lastPhase, c.w);
    }
}

TEST(LfoWaveform, PulseWidthSetsTheSkewedLines)
{
    LfoWaveform w = shaped(LfoWaveform::skewedTriangle, 0.0f);
    EXPECT_NEAR(w.fallSlope, -40.0f, 1e-4f);
    EXPECT_NEAR(w.riseSlope, 2.1052632f, 1e-6f);
    EXPECT_EQ(w.oneMinusPulseWidth, 1.0f);
    w.setPulseWidth(1.0f);
    EXPECT_NEAR(w.fallSlope, -2.1052632f, 1e-6f);
    EXPECT_NEAR(w.riseSlope, 40.0f, 1e-3f);
    EXPECT_NEAR(w.riseOffset, -1.0f - 0.95f * w.riseSlope, 1e-4f);
}

TEST(LfoWaveform, SampleAndHoldDrawsOncePerCycleAndOnAJumpBack)
{
    srand(3); // a fixed sequence, so that no two draws in a row repeat a value
    LfoWaveform w = shaped(LfoWaveform::sampleAndHold);
    std::vector<int> drawnAt;
    float phase = 0.0f;
    w.value(phase);
    for (int i = 1; i <= 3500; ++i) // three and a half cycles of 1000 steps
    {
        phase += 0.001f;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float before = w.heldValue;
        EXPECT_EQ(w.value(phase), w.heldValue);
        if (w.heldValue != before)
            drawnAt.push_back(i);
    }
    ASSERT_EQ(drawnAt.size(), 3u);
    EXPECT_NEAR(drawnAt[1] - drawnAt[0], 1000, 1);
    w.value(0.5f);
    const float held = w.heldValue;
    w.value(0.2f); // a restart to an earlier phase
    EXPECT_EQ(w.previousValue, held);
    EXPECT_NE(w.heldValue, held);
}

TEST(LfoWaveform, DrawnRandomRampGlidesFromTheOldValueToTheNew)
{
    LfoWaveform w = shaped(LfoWaveform::drawnRandomRamp);
    w.value(0.9f);
    const float reached = w.value(0.999f);
    const float old = w.heldValue;
    EXPECT_NEAR(reached, old, 0.01f);
    EXPECT_EQ(w.value(0.0f), old); // the wrap draws; the glide starts where it had arrived
    EXPECT_EQ(w.previousValue, old);
    EXPECT_EQ(w.value(1.0f), w.heldValue);
    const float mid = w.value(0.5f); // a jump back: another draw
    EXPECT_NEAR(mid, 0.5f * (w.previousValue + w.heldValue), 1e-6f);
}
