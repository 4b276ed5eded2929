/*
 * Checks an integer parameter built around an inner linear one. A MIDI value goes through the
 * inner parameter's range and the result is cut to a whole number towards zero, while a plain
 * value is cut but not clamped. The MIDI faces depend on which setter ran last, so the order of
 * the calls matters.
 */
#include "parameters/LinearIntParameter.h"

#include <gtest/gtest.h>

TEST(LinearIntParameter, TruncatesTheInnerValue)
{
    LinearIntParameter p;
    p.init(4, -18.0f, 18.0f, 0.0f, "transpose", 0);
    EXPECT_EQ(p.getValue(), 0.0f);
    EXPECT_STREQ(p.getName(), "transpose");
    EXPECT_STREQ(p.inner.getName(), "");
    const struct
    {
        int midi;
        float value;
    } cases[] = {{59, -1.0f}, {60, 0.0f}, {62, 0.0f},  {64, 0.0f},
                 {67, 0.0f},  {68, 1.0f}, {0, -18.0f}, {127, 18.0f}};
    for (const auto &c : cases)
    {
        LinearIntParameter fresh;
        fresh.init(4, -18.0f, 18.0f, 0.0f, "transpose", 0);
        fresh.setMidiValue(c.midi);
        EXPECT_EQ(fresh.getValue(), c.value) << c.midi;
    }
    // The no-change test looks at the inner MIDI face, which the snap of -1 left at 60.
    p.setMidiValue(59);
    // The integer -1 lies at 17 / 36 * 127 = 59.97, which rounds to 60, so this call counts as no
    // change and the value stays at -1.
    p.setMidiValue(60);
    EXPECT_EQ(p.getValue(), -1.0f);
    p.setMidiValue(62);
    EXPECT_EQ(p.getMidiValue(), 62);
    EXPECT_EQ(p.getMidiValueFloat(), 64.0f); // the MIDI face of the integer 0
    p.setMidiValueFloat(68.0f);
    EXPECT_EQ(p.getValue(), 1.0f);
}

TEST(LinearIntParameter, PlainValuesAreTruncatedNotClamped)
{
    LinearIntParameter p;
    p.init(4, -18.0f, 18.0f, 0.0f, "transpose", 0);
    p.setValue(-2.7f);
    EXPECT_EQ(p.getValue(), -2.0f);
    p.setValue(40.0f);
    EXPECT_EQ(p.getValue(), 40.0f);
    EXPECT_EQ(p.getValueString(), "40");
    p.setValueString("7.9");
    EXPECT_EQ(p.getValue(), 7.0f);
    // Infinity has no integer form and becomes the maximum 18. The NaN that follows is ignored, so
    // 18 stays.
    p.setValue(HUGE_VALF);
    EXPECT_EQ(p.getValue(), 18.0f);
    p.setValue(NAN);
    EXPECT_EQ(p.getValue(), 18.0f);
    EXPECT_EQ(p.getDisplayText(), "127"); // display type 0 of the inner parameter
    EXPECT_EQ(p.getDisplayType(), 0);

    auto copy = p.cloneAs(8, "copy");
    EXPECT_EQ(copy->getValue(), 18.0f);
    EXPECT_EQ(copy->getIndex(), 8);
    EXPECT_EQ(copy->getMidiValueFloat(), p.getMidiValueFloat());
}
