/*
 * Tests a value that moves to its target in equal steps. rampTo sets the increment and the count
 * of steps left, step moves once and tells whether it moved, and snapToTarget ends the ramp early.
 */
#include "modules/dsp/smooth_var.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
t_smooth_var idleAt(float value, int rampLength)
{
    // Clearing the other fields leaves no steps remaining, so the value starts at rest.
    t_smooth_var s{};
    s.current = s.target = value;
    s.rampLength = rampLength;
    return s;
}
} // namespace

TEST(SmoothVar, RampStepsLinearlyAndLandsExactly)
{
    t_smooth_var s = idleAt(0.0f, 4);
    s.rampTo(1.0f);
    EXPECT_EQ(s.increment, 0.25f);
    EXPECT_EQ(s.remaining, 4);
    EXPECT_TRUE(s.isRamping());
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Quarters are exact in binary, so exact comparison works; the landing step still returns
    // true.
    for (float e : expected)
    {
        EXPECT_TRUE(s.step());
        EXPECT_EQ(s.current, e);
    }
    EXPECT_FALSE(s.step());
    EXPECT_EQ(s.current, 1.0f);
    EXPECT_FALSE(s.isRamping());
}

TEST(SmoothVar, ZeroLengthJumps)
{
    t_smooth_var s = idleAt(0.0f, 0);
    s.rampTo(0.7f);
    EXPECT_EQ(s.current, 0.7f);
    EXPECT_EQ(s.target, 0.7f);
    EXPECT_FALSE(s.step());
}

TEST(SmoothVar, NewTargetRestartsAFullRampFromWhereItStands)
{
    t_smooth_var s = idleAt(0.0f, 100);
    s.rampTo(1.0f);
    for (int i = 0; i < 50; ++i)
        s.step();
    // The new ramp takes the full 100 steps again, not the 50 that were left: (0 - 0.5) / 100 =
    // -0.005 a step.
    s.rampTo(0.0f);
    EXPECT_EQ(s.remaining, 100);
    EXPECT_NEAR(s.current, 0.5f, 1e-5f);
    EXPECT_NEAR(s.increment, -0.005f, 1e-7f);

    // A target equal to where the ramp stands stops it there.
    for (int i = 0; i < 10; ++i)
        s.step();
    const float here = s.current;
    s.rampTo(here);
    EXPECT_EQ(s.remaining, 0);
    EXPECT_EQ(s.target, here);
    EXPECT_FALSE(s.step());
}

TEST(SmoothVar, SnapEndsTheRamp)
{
    t_smooth_var s = idleAt(0.0f, 10);
    s.rampTo(2.0f);
    s.step();
    s.snapToTarget();
    EXPECT_EQ(s.current, 2.0f);
    EXPECT_EQ(s.remaining, 0);
}

TEST(SmoothVar, BadInputNeverLeavesTheRampStuckOrNotANumber)
{
    t_smooth_var s = idleAt(0.5f, 10);
    // A target that is not a number is dropped; stored, it would spread to current with the next
    // steps.
    s.rampTo(NAN);
    EXPECT_EQ(s.current, 0.5f);
    EXPECT_EQ(s.target, 0.5f);
    EXPECT_EQ(s.remaining, 0);

    // A negative length acts like zero: the value jumps at once.
    t_smooth_var negative = idleAt(0.0f, -5);
    negative.rampTo(1.0f);
    EXPECT_EQ(negative.current, 1.0f);
    EXPECT_FALSE(negative.step());
}
