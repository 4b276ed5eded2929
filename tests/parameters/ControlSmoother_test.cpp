/*
 * Checks how a control value follows a source float, one update() at a time, in each of five
 * modes: at once, by a fixed rate, within a fixed time, by a factor, and in whole steps. An update
 * reads the source, clamps it to the range as the new target and moves the current value towards
 * it. The dirty flag starts out set and is cleared by an update that finds nothing new, and
 * jumpToTarget() skips the glide and sets it again.
 */
#include "parameters/ControlSmoother.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
// The smoother's source points at wanted in the same object, so a copied Control would still
// follow the wanted of the one it was copied from.
struct Control
{
    float wanted = 0.0f;
    ControlSmoother s;
    Control(int mode, float minimum, float maximum, float start)
    {
        s.mode = mode;
        s.minimum = minimum;
        s.maximum = maximum;
        s.current = s.target = wanted = start;
        s.source = &wanted;
    }
};
} // namespace

TEST(ControlSmoother, ImmediateModeClampsToTheRange)
{
    Control c(ControlSmoother::Immediate, 0.0f, 10.0f, 0.0f);
    c.wanted = 12.0f;
    EXPECT_EQ(c.s.update(), 10.0f);
    c.wanted = -3.0f;
    EXPECT_EQ(c.s.update(), 0.0f);
}

TEST(ControlSmoother, LinearByRateLandsOnTheTarget)
{
    // The third step would reach 0.3 and pass 0.25, so it lands on the target exactly and stays
    // there.
    Control c(ControlSmoother::LinearRate, 0.0f, 10.0f, 0.0f);
    c.s.rate = 0.1f;
    c.wanted = 0.25f;
    EXPECT_FLOAT_EQ(c.s.update(), 0.1f);
    EXPECT_FLOAT_EQ(c.s.update(), 0.2f);
    EXPECT_EQ(c.s.update(), 0.25f);
    EXPECT_EQ(c.s.update(), 0.25f);
    c.wanted = 0.0f;
    EXPECT_FLOAT_EQ(c.s.update(), 0.15f);
}

TEST(ControlSmoother, LinearByTimeRecomputesTheRateOnANewTarget)
{
    Control c(ControlSmoother::LinearTime, 0.0f, 10.0f, 0.0f);
    // The glide time counts updates. From 0 to 1 the rate is 1 / 4 = 0.25; the new target at 0.5
    // leaves 0.5 to cover, so the rate becomes 0.5 / 4 = 0.125. These are exact binary fractions,
    // hence EXPECT_EQ.
    c.s.glideTime = 4.0f;
    c.wanted = 1.0f;
    EXPECT_EQ(c.s.update(), 0.25f);
    EXPECT_EQ(c.s.rate, 0.25f);
    EXPECT_EQ(c.s.update(), 0.5f);
    c.wanted = 0.0f;
    EXPECT_EQ(c.s.update(), 0.375f);
    EXPECT_EQ(c.s.rate, 0.125f);
    for (int i = 0; i < 3; ++i)
        c.s.update();
    EXPECT_EQ(c.s.current, 0.0f);

    Control instant(ControlSmoother::LinearTime, 0.0f, 10.0f, 0.0f);
    instant.wanted = 3.0f; // glide time 0: infinite rate, one update
    EXPECT_EQ(instant.s.update(), 3.0f);
}

TEST(ControlSmoother, GeometricGlideStartsAtTheFloorAndFallsToZero)
{
    Control c(ControlSmoother::Geometric, 0.0f, 10.0f, 0.0f);
    c.s.rate = 2.0f;
    // Multiplying can never leave 0, so the first update puts the value on the floor and later
    // ones double it: 0.001 * 2^9 = 0.512 at up[9].
    c.s.floorValue = 0.001f;
    c.wanted = 1.0f;
    std::vector<float> up;
    for (int i = 0; i < 12; ++i)
        up.push_back(c.s.update());
    EXPECT_EQ(up[0], 0.001f);
    EXPECT_EQ(up[1], 0.002f);
    EXPECT_EQ(up[2], 0.004f);
    EXPECT_EQ(up[9], 0.512f);
    EXPECT_EQ(up[10], 1.0f); // 1.024 would pass the target
    c.wanted = 0.0f;
    int steps = 0;
    // The limit of 100 ends the loop if the glide never reaches 0.
    while (c.s.current != 0.0f && steps < 100)
    {
        const float before = c.s.current;
        const float now = c.s.update();
        if (now != 0.0f)
        {
            EXPECT_EQ(now, before / 2.0f);
        }
        ++steps;
    }
    EXPECT_EQ(c.s.current, 0.0f);
    EXPECT_EQ(steps, 10); // 1 / 2^10 < 0.001 lands on 0
}

TEST(ControlSmoother, SteppedRoundsTowardsMinusInfinity)
{
    Control c(ControlSmoother::Stepped, -10.0f, 10.0f, 0.0f);
    c.wanted = 2.7f;
    EXPECT_EQ(c.s.update(), 2.0f);
    EXPECT_EQ(c.s.target, 2.0f);
    // Truncation would give 0 here; rounding down gives -1.
    c.wanted = -0.5f;
    EXPECT_EQ(c.s.update(), -1.0f);
}

TEST(ControlSmoother, NaNSourceIsIgnoredAndAnUnchangedTargetOnlyClearsDirty)
{
    Control c(ControlSmoother::LinearRate, 0.0f, 10.0f, 3.0f);
    c.s.rate = 0.1f;
    EXPECT_TRUE(c.s.dirty);
    EXPECT_EQ(c.s.update(), 3.0f);
    EXPECT_FALSE(c.s.dirty);
    c.wanted = NAN;
    EXPECT_EQ(c.s.update(), 3.0f);
    EXPECT_EQ(c.s.target, 3.0f);
}

TEST(ControlSmoother, JumpToTargetMovesAtOnceAndMarksDirty)
{
    Control c(ControlSmoother::LinearRate, 0.0f, 10.0f, 0.0f);
    c.s.rate = 0.1f;
    c.wanted = 5.0f;
    // No update() comes before this, so the jump has to read the source itself. At rate 0.1 an
    // update would have reached just 0.1.
    c.s.jumpToTarget();
    EXPECT_EQ(c.s.current, 5.0f);
    EXPECT_EQ(c.s.target, 5.0f);
    EXPECT_TRUE(c.s.dirty);
    EXPECT_EQ(c.s.update(), 5.0f);
    EXPECT_FALSE(c.s.dirty);

    ControlSmoother own; // unredirected: follows its own target and holds still
    own.current = own.target = 0.7f;
    EXPECT_EQ(own.update(), 0.7f);
}
