/*
 * Tests parameters that move to a new setting gradually: a new value or controller number sets a
 * target, and repeated step calls carry the current value there. Loading text and snapping skip
 * the ramp. Ramp lengths are counted in steps, so the steps a test takes must add up to the length
 * given to init.
 */
#include "parameters/SmoothParameter_T.h"
#include "parameters/SmoothVar.h"

#include <gtest/gtest.h>

TEST(SmoothParameter_T, StartsStillAndRampsToNewSettings)
{
    SmoothParameter_T<LinearDriver> p;
    p.init(3, 0.0f, 1.0f, 0.5f, 441, "level", 1);
    EXPECT_EQ(p.getValue(), 0.5f);
    EXPECT_FALSE(p.isRamping());
    EXPECT_FALSE(p.step());
    // 0.5 of 127 is 63.5, which rounds up to 64.
    EXPECT_EQ(p.getMidiValue(), 64);
    EXPECT_FALSE(p.changed);

    p.setMidiValue(127);
    EXPECT_TRUE(p.changed);
    EXPECT_EQ(p.value.remaining, 441);
    EXPECT_EQ(p.getTargetValue(), 1.0f);
    // These 100 steps and the 341 below make up the 441 of the ramp, which must end on exactly 1.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(p.step());
    EXPECT_GT(p.getValue(), 0.5f);
    EXPECT_LT(p.getValue(), 1.0f);
    EXPECT_EQ(p.getValueString(), "1"); // state text holds the target
    EXPECT_EQ(p.getDisplayText(), "1.0");

    // A clone continues the same ramp from the same point.
    auto copy = p.clone();
    for (int i = 0; i < 341; ++i)
    {
        p.step();
        copy->getSmoother(0)->step();
        ASSERT_EQ(copy->getValue(), p.getValue()) << i;
    }
    EXPECT_EQ(p.getValue(), 1.0f);
    EXPECT_TRUE(static_cast<SmoothParameter_T<LinearDriver> *>(copy.get())->changed);

    p.setValue(0.0f);
    p.snapToTarget();
    EXPECT_EQ(p.getValue(), 0.0f);
    EXPECT_FALSE(p.isRamping());
}

TEST(SmoothParameter_T, LoadedValueJumpsWithoutRamp)
{
    SmoothParameter_T<LinearDriver> p;
    p.init(3, 0.0f, 1.0f, 0.5f, 441, "level", 1);
    p.setMidiValue(127);
    p.step();
    // Cleared because setMidiValue has set it; the later check then shows that loading does not
    // mark the parameter as changed.
    p.changed = false;
    p.setValueString("0.25");
    EXPECT_EQ(p.getValue(), 0.25f);
    EXPECT_EQ(p.getTargetValue(), 0.25f);
    EXPECT_EQ(p.value.remaining, 0);
    EXPECT_EQ(p.getMidiValue(), 32);
    EXPECT_FALSE(p.changed);
    p.setValueString("2"); // brought into the range
    EXPECT_EQ(p.getValue(), 1.0f);
    p.setValueString("inf");
    EXPECT_EQ(p.getValue(), 1.0f);
    p.setValueString("x");
    EXPECT_EQ(p.getValue(), 0.0f);

    SmoothParameter_T<ExponentialDriver> e;
    e.init(4, 20.0f, 20000.0f, 20.0f, 10, "cutoff", 3);
    e.setValueString("1000");
    // On the exponential scale 1000 lies ln(50) / ln(1000) = 0.566 of the way from 20 to 20000,
    // and 0.566 times 127 rounds to 72.
    EXPECT_EQ(e.getMidiValue(), 72);
    EXPECT_EQ(e.getDisplayText(), "1000.0 Hz");
}

TEST(SmoothParameter_T, MidpointAndSmoother)
{
    SmoothParameter_T<CubeDriver> cube;
    // 0.125 is 0.5 cubed, and the 0.0625 below is 0.5 to the fourth power, so both start halfway
    // along the controller range.
    cube.init(1, 0.0f, 1.0f, 0.125f, 10, "c", 1);
    EXPECT_EQ(cube.getMidiValue(), 64);

    SmoothParameter_T<QuadDriver> quad;
    quad.init(1, 0.0f, 1.0f, 0.0625f, 10, "q", 1);
    EXPECT_EQ(quad.getMidiValue(), 64);
    EXPECT_EQ(quad.getSmootherCount(), 1);
    // An index past the only smoother still returns that one.
    EXPECT_EQ(quad.getSmoother(0), quad.getSmoother(5));
    EXPECT_EQ(quad.getSmoother(0), static_cast<t_smooth_var *>(&quad.value));

    auto copy = quad.cloneAs(9, "other");
    ASSERT_NE(dynamic_cast<SmoothParameter_T<QuadDriver> *>(copy.get()), nullptr);
    EXPECT_EQ(copy->getIndex(), 9);
    EXPECT_STREQ(copy->getName(), "other");
    EXPECT_EQ(copy->getSmootherCount(), 1);
    EXPECT_NE(copy->getSmoother(0), quad.getSmoother(0));

    // With a ramp length of 0, setValue takes effect at once, without a step call.
    SmoothParameter_T<SquareDriver> instant;
    instant.init(1, 0.0f, 1.0f, 0.0f, 0, "i", 1);
    instant.setValue(0.7f);
    EXPECT_EQ(instant.getValue(), 0.7f);
}

TEST(SmoothVar, HandsOutItsRamp)
{
    SmoothVar v;
    v.rampLength = 2;
    v.rampTo(1.0f);
    t_smooth_var *s = v.getSmoothState();
    EXPECT_EQ(s, static_cast<t_smooth_var *>(&v));
    s->step();
    s->step();
    EXPECT_EQ(v.current, 1.0f);
}
