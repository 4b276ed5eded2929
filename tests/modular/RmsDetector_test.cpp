#include "modular/RmsDetector.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

TEST(RmsDetector, CoefficientIsTwoPiOverRateTimesTime)
{
    RmsDetector d;
    d.init(44100.0f, 0.3f);
    EXPECT_FLOAT_EQ(d.getCoefficient(), 6.2831855f / 13230.0f);
    EXPECT_NEAR(d.getCoefficient(), 0.000475, 1e-6);

    // A constant 1 approaches a mean square of 1; the peak is the block's largest magnitude.
    std::vector<float> ones(512, 1.0f);
    ones[100] = -1.5f;
    float meanSquare = -1.0f, peak = -1.0f;
    float first = d.process(ones.data(), 512, &meanSquare, &peak);
    EXPECT_EQ(first, meanSquare);
    EXPECT_EQ(peak, 1.5f);
    ones[100] = 1.0f;
    for (int block = 0; block < 400; ++block)
        d.process(ones.data(), 512, &meanSquare, &peak);
    EXPECT_NEAR(meanSquare, 1.0f, 1e-4f);
    EXPECT_GT(meanSquare, first);

    // An empty block reports the state as it stands and no peak.
    const float before = d.getMeanSquare();
    EXPECT_EQ(d.process(ones.data(), 0, &meanSquare, &peak), before);
    EXPECT_EQ(meanSquare, before);
    EXPECT_EQ(peak, 0.0f);
}

TEST(RmsDetector, OneSampleStepAndBadInput)
{
    RmsDetector d;
    d.init(48000.0f, 0.1f);
    const float k = d.getCoefficient();
    const float x[] = {0.5f};
    float ms = 0.0f, peak = 0.0f;
    d.process(x, 1, &ms, &peak);
    EXPECT_EQ(ms, k * 0.25f + 1e-23f);
    EXPECT_EQ(peak, 0.5f);

    // A NaN or infinite sample is left out, so the meter recovers.
    const float bad[] = {NAN, INFINITY, 0.5f};
    d.process(bad, 3, &ms, &peak);
    EXPECT_TRUE(isfinite(ms));
    EXPECT_EQ(peak, 0.5f);

    // No time constant: the follower takes every square as it comes.
    RmsDetector zero;
    zero.init(44100.0f, 0.0f);
    EXPECT_EQ(zero.getCoefficient(), 1.0f);
    EXPECT_EQ(zero.process(x, 1, nullptr, nullptr), 0.25f + 1e-23f);
}
