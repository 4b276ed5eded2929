/*
 * Checks two parameters that take a MIDI number as the plain value, without scaling it to the
 * range. DirectParameter stores the clamped value at once. DirectSmoothParameter sets a ramp
 * target instead, and its value moves only as the ramp is stepped. Both raise a changed flag that
 * the tests clear by hand, and both compare the incoming value before clamping it, so a repeated
 * value outside the range counts as new.
 */
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(DirectParameter, ClampsAndMarksChanges)
{
    DirectParameter p;
    p.minimum = 0.0f;
    p.maximum = 10.0f;
    p.value = 5.0f;
    p.setValue(5.0f);
    EXPECT_FALSE(p.changed);
    p.setValue(12.0f);
    EXPECT_EQ(p.getValue(), 10.0f);
    EXPECT_TRUE(p.changed);
    p.changed = false;
    p.setValue(12.0f); // compared unclamped, so it counts as a change again
    EXPECT_TRUE(p.changed);
    p.setMidiValue(3);
    EXPECT_EQ(p.getValue(), 3.0f);
    // The float face keeps the fraction, and the int face truncates 3.7 to 3.
    p.setMidiValueFloat(3.7f);
    EXPECT_EQ(p.getMidiValue(), 3);
    EXPECT_EQ(p.getMidiValueFloat(), 3.7f);
    p.setValue(-HUGE_VALF);
    EXPECT_EQ(p.getValue(), 0.0f);
    p.setValue(NAN);
    EXPECT_EQ(p.getValue(), 0.0f);
    p.setValueString("7.5");
    EXPECT_EQ(p.getValue(), 7.5f);
    p.setValueString("40");
    EXPECT_EQ(p.getValue(), 10.0f);
    EXPECT_EQ(p.getValueString(), "10");
}

TEST(DirectParameter, CloneAsTakesTheNewIndexAndName)
{
    DirectParameter p;
    p.index = 2;
    p.name = "gain";
    p.maximum = 1.0f;
    p.setValue(0.5f);
    auto copy = p.cloneAs(7, "other");
    ASSERT_NE(dynamic_cast<DirectParameter *>(copy.get()), nullptr);
    EXPECT_EQ(copy->getIndex(), 7);
    EXPECT_STREQ(copy->getName(), "other");
    EXPECT_EQ(copy->getValue(), 0.5f);
    EXPECT_STREQ(p.getName(), "gain");
    // An empty name is taken as given and does not fall back to "gain".
    EXPECT_STREQ(p.cloneAs(8, "")->getName(), "");
}

TEST(DirectSmoothParameter, RampsToClampedTargets)
{
    DirectSmoothParameter p;
    p.minimum = 0.0f;
    p.maximum = 1.0f;
    // The length has to be set before setValue(), which loads the remaining count from it.
    p.ramp.rampLength = 100;
    p.setValue(2.0f);
    EXPECT_TRUE(p.changed);
    EXPECT_EQ(p.getTargetValue(), 1.0f);
    EXPECT_EQ(p.ramp.remaining, 100);
    for (int i = 0; i < 50; ++i)
        p.ramp.step();
    const float halfway = p.getValue();
    EXPECT_NEAR(halfway, 0.5f, 1e-5f);

    // 2 differs from the target 1, so a full ramp starts again from where it stands.
    p.changed = false;
    p.setValue(2.0f);
    EXPECT_TRUE(p.changed);
    EXPECT_EQ(p.ramp.remaining, 100);
    EXPECT_EQ(p.getValue(), halfway);

    p.changed = false;
    // The comparison is with the target and not with the current value, so asking for 1 again
    // halfway up neither restarts the ramp nor sets the flag.
    p.setValue(1.0f);
    EXPECT_FALSE(p.changed);
    EXPECT_EQ(p.ramp.remaining, 100);

    EXPECT_EQ(p.getSmootherCount(), 1);
    EXPECT_EQ(p.getSmoother(0), &p.ramp);
    // There is one smoother, and the index is not used to refuse a request: 9 returns it too.
    EXPECT_EQ(p.getSmoother(9), &p.ramp);
    // The text shows the target 1 although the ramp still stands at about 0.5, so a state saved
    // during a ramp holds the final setting.
    EXPECT_EQ(p.getValueString(), "1");
    EXPECT_EQ(p.getDisplayText(), "1");
}

TEST(DirectSmoothParameter, LoadedValueJumpsWithinTheRange)
{
    DirectSmoothParameter p;
    p.maximum = 1.0f;
    p.ramp.rampLength = 100;
    p.setValue(1.0f);
    p.changed = false;
    p.setValueString("0.3");
    EXPECT_EQ(p.getValue(), 0.3f);
    EXPECT_EQ(p.getTargetValue(), 0.3f);
    EXPECT_EQ(p.ramp.remaining, 0);
    EXPECT_TRUE(p.changed);
    p.setValueString("5");
    EXPECT_EQ(p.getValue(), 1.0f);
    p.setValueString("inf");
    EXPECT_EQ(p.getValue(), 1.0f);
    // NaN text sets the value to 0 and does not leave the previous 1 in place.
    p.setValueString("nan");
    EXPECT_EQ(p.getValue(), 0.0f);

    // A clone continues the same ramp.
    p.setValue(0.8f);
    p.ramp.step();
    auto copy = p.clone();
    p.ramp.step();
    // The clone has a ramp of its own: each one needs its own step, and after it both hold the
    // same value.
    copy->getSmoother(0)->step();
    EXPECT_EQ(copy->getValue(), p.getValue());
}
