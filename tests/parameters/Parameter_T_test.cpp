/*
 * Tests the typed parameter template, which joins a driver (the curve between MIDI scale and plain
 * range) with a value kind (float, float with a true zero, integer or smoothed). Setting either
 * the plain value or the MIDI face updates the other, and the tests check both directions against
 * worked numbers. The kinds differ on purpose in limiting and rounding: float kinds keep
 * out-of-range values, the integer kind clamps plain ones. MIDI setters raise the changed flag,
 * plain setters don't.
 */
#include "parameters/Parameter_T.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string>

namespace
{
using LinearFloat = Parameter_T<LinearDriver, ParameterFloatValue>;
using SquareFloat = Parameter_T<SquareDriver, ParameterFloatValue>;
using CubeFloat = Parameter_T<CubeDriver, ParameterFloatValue>;
using QuadFloat = Parameter_T<QuadDriver, ParameterFloatValue>;
using ExpFloat = Parameter_T<ExponentialDriver, ParameterFloatValue>;
using ExpZero = Parameter_T<ExponentialDriver, ParameterFloatZeroValue>;
using Int = Parameter_T<LinearDriver, ParameterIntValue>;
using LinearSmooth = Parameter_T<LinearDriver, ParameterSmoothValue>;

template <typename P>
P make(float minimum, float maximum, float defaultValue, int displayType = 1)
{
    P p;
    p.init(1, minimum, maximum, defaultValue, "p", displayType);
    return p;
}

float valueAtMidi(Parameter &p, int m)
{
    // Setting the MIDI face the parameter already has is ignored, so the result then is the value
    // it held before.
    p.setMidiValue(m);
    return p.getValue();
}

// Every MIDI value's plain value, set back as a plain value, gives that MIDI value again. (On
// the quad curve MIDI 1 is 4e-9 of the range, lost in a float beside a non-zero minimum: a plain
// value equal to the previous one cannot tell the two apart and is skipped.)
template <typename P>
void expectPlainRoundTrip(float minimum, float maximum)
{
    P source = make<P>(minimum, maximum, minimum);
    // A second parameter, so that its MIDI face can come only from the plain value and not from
    // the MIDI value just set on the source.
    P target = make<P>(minimum, maximum, minimum);
    // NaN equals nothing, so MIDI 0 is never skipped.
    float previous = NAN;
    for (int m = 0; m <= 127; ++m)
    {
        source.setMidiValue(m);
        if (source.getValue() == previous)
            continue;
        previous = source.getValue();
        target.setValue(source.getValue());
        EXPECT_EQ(target.getMidiValue(), m) << minimum << " to " << maximum << ", MIDI " << m;
    }
}
} // namespace

TEST(Parameter_T, PlainValuesRoundTripThroughTheMidiScale)
{
    // Includes backward ranges, ranges across zero and wholly negative ones.
    const float ranges[][2] = {{0.0f, 1.0f},   {1.0f, 0.0f},     {-1.0f, 1.0f},
                               {-60.0f, 6.0f}, {-10.0f, -20.0f}, {0.0f, 20000.0f}};
    for (const auto &r : ranges)
    {
        expectPlainRoundTrip<LinearFloat>(r[0], r[1]);
        expectPlainRoundTrip<SquareFloat>(r[0], r[1]);
        expectPlainRoundTrip<CubeFloat>(r[0], r[1]);
        expectPlainRoundTrip<QuadFloat>(r[0], r[1]);
    }
    // The exponential curve works on the ratio of the ends, so these ranges have two non-zero ends
    // of the same sign.
    const float geometric[][2] = {
        {20.0f, 20000.0f}, {0.01f, 10.0f}, {0.25f, 4.0f}, {1.0f, 20.0f}, {-1.0f, -10.0f}};
    for (const auto &r : geometric)
        expectPlainRoundTrip<ExpFloat>(r[0], r[1]);
}

TEST(Parameter_T, LinearAndSquareWorkedValues)
{
    LinearFloat linear = make<LinearFloat>(0.0f, 1.0f, 0.5f);
    // The middle of the range sits exactly on MIDI 64, not on 63.5, and 64 gives exactly 0.5 back.
    EXPECT_EQ(linear.getMidiValueFloat(), 64.0f);
    EXPECT_EQ(linear.driver.normalized, 0.5f);
    EXPECT_EQ(valueAtMidi(linear, 127), 1.0f);
    EXPECT_EQ(valueAtMidi(linear, 64), 0.5f);
    linear.setValue(0.25f);
    // 0.25 * 127 = 31.75, rounded to 32.
    EXPECT_EQ(linear.getMidiValue(), 32);

    SquareFloat square = make<SquareFloat>(0.0f, 1.0f, 0.0f);
    square.setValue(0.25f);
    // The square curve is undone by a root: sqrt(0.25) = 0.5, the midpoint 64. For 0.5 below,
    // 0.7071 * 127 = 89.8 gives 90.
    EXPECT_EQ(square.getMidiValue(), 64);
    square.setValue(0.5f);
    EXPECT_EQ(square.getMidiValue(), 90);

    CubeFloat cube = make<CubeFloat>(0.0f, 1.0f, 0.125f);
    // The cube root of 0.125 is 0.5, again the midpoint.
    EXPECT_EQ(cube.getMidiValue(), 64);
}

TEST(Parameter_T, ExponentialWorkedValues)
{
    ExpFloat p = make<ExpFloat>(20.0f, 20000.0f, 20.0f);
    EXPECT_EQ(p.getMidiValue(), 0);
    // 20 * 1000^(1/127) = 21.118; the ratio of the ends is 1000.
    EXPECT_NEAR(valueAtMidi(p, 1), 21.118f, 0.001f);
    // This curve has no midpoint snap: 1000^(64/127) gives 649.89, where a snap to one half would
    // give 632.46.
    EXPECT_NEAR(valueAtMidi(p, 64), 649.89f, 0.01f);
    EXPECT_NEAR(valueAtMidi(p, 127), 20000.0f, 0.01f);
    EXPECT_EQ(valueAtMidi(p, 0), 20.0f);
    p.setValue(1000.0f);
    // ln(50) / ln(1000) * 127 = 71.9, rounded to 72.
    EXPECT_EQ(p.getMidiValue(), 72);
    p.setValue(440.0f);
    EXPECT_EQ(p.getMidiValue(), 57);

    ExpZero zero = make<ExpZero>(0.001f, 1.0f, 0.5f);
    // MIDI 0 gives a true 0 here instead of the minimum 0.001, while MIDI 1 is already back on the
    // ordinary curve.
    EXPECT_EQ(valueAtMidi(zero, 0), 0.0f);
    EXPECT_NEAR(valueAtMidi(zero, 1), 0.0010559f, 1e-7f);
    EXPECT_NEAR(valueAtMidi(zero, 2), 0.0011149f, 1e-7f);
    // Zero has no logarithm, so it must go straight to MIDI 0 and a normalised 0.
    zero.setValue(0.0f);
    EXPECT_EQ(zero.getMidiValue(), 0);
    EXPECT_EQ(zero.driver.normalized, 0.0f);
}

TEST(Parameter_T, IntegerQuirks)
{
    Int p = make<Int>(0.0f, 127.0f, 0.0f);
    EXPECT_EQ(valueAtMidi(p, 63), 63.0f);
    EXPECT_EQ(valueAtMidi(p, 64), 63.0f); // the midpoint snap: minimum + 63
    EXPECT_EQ(valueAtMidi(p, 65), 65.0f);
    // A plain 64 isn't snapped, so it can be held although MIDI 64 gives 63 from elsewhere.
    p.setValue(64.0f);
    EXPECT_EQ(p.getValue(), 64.0f);
    EXPECT_EQ(p.getMidiValue(), 64);
    p.setMidiValue(64); // unchanged MIDI face: ignored
    EXPECT_EQ(p.getValue(), 64.0f);

    Int small = make<Int>(0.0f, 10.0f, 0.0f);
    // Here one MIDI step is one unit above the minimum, not a share of the range: 50 is past the
    // end, so both value and face stop at 10.
    EXPECT_EQ(valueAtMidi(small, 50), 10.0f);
    EXPECT_EQ(small.getMidiValue(), 10);
    const struct
    {
        // Plain values are clamped to the range and rounded with an offset of 0.499, so 2.5 stays
        // at 2 and 2.6 becomes 3.
        float x, value;
    } plain[] = {{12.0f, 10.0f}, {-3.0f, 0.0f}, {2.5f, 2.0f}, {2.6f, 3.0f}, {HUGE_VALF, 10.0f}};
    for (const auto &c : plain)
    {
        small.setValue(c.x);
        EXPECT_EQ(small.getValue(), c.value) << c.x;
    }
    Int offset = make<Int>(5.0f, 200.0f, 5.0f);
    EXPECT_EQ(valueAtMidi(offset, -2), 4.0f); // below the minimum: minimum - 1
    // The snap again: 5 + 63, not 5 + 64.
    EXPECT_EQ(valueAtMidi(offset, 64), 68.0f);
    offset.setMidiValueFloat(9.6f); // rounded: trunc(9.6 + 0.499) = 10
    EXPECT_EQ(offset.getValue(), 15.0f);
    offset.setValue(-2.5f);
    EXPECT_EQ(offset.getValue(), 5.0f);

    Int negative = make<Int>(-5.0f, 5.0f, -2.5f);
    EXPECT_EQ(negative.getValue(), -2.0f); // the default is truncated, not rounded
    // -2.5 + 0.499 = -2.001, cut towards zero to -2.
    negative.setValue(-2.5f);
    EXPECT_EQ(negative.getValue(), -2.0f);
    // Far below the scale: the unclamped MIDI face as above, without an int overflow turning it
    // positive (at this size the float hides the few steps of the offset).
    negative.setMidiValue(INT_MIN);
    EXPECT_EQ(negative.getValue(), (float)INT_MIN);
}

TEST(Parameter_T, InvertedRangeRunsBackwards)
{
    LinearFloat p = make<LinearFloat>(1.0f, 0.0f, 1.0f);
    // The bounds are reported in ascending order although the minimum given is the larger end.
    EXPECT_EQ(p.getLowerBound(), 0.0f);
    EXPECT_EQ(p.getUpperBound(), 1.0f);
    EXPECT_EQ(valueAtMidi(p, 127), 0.0f);
    EXPECT_EQ(valueAtMidi(p, 0), 1.0f);
}

TEST(Parameter_T, OnlyMidiSettersMarkAChange)
{
    LinearFloat p = make<LinearFloat>(0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(p.changed);
    p.setMidiValue(10);
    EXPECT_TRUE(p.changed);
    p.changed = false;
    // The flag is cleared by hand; a repeated MIDI value, in integer or float form, must not raise
    // it again.
    p.setMidiValue(10);
    EXPECT_FALSE(p.changed);
    p.setMidiValueFloat(10.0f);
    EXPECT_FALSE(p.changed);
    p.setMidiValueFloat(10.5f);
    EXPECT_TRUE(p.changed);
    p.changed = false;
    // A new plain value moves the parameter but leaves the flag down.
    p.setValue(0.3f);
    p.setValue(0.3f);
    EXPECT_FALSE(p.changed);
    EXPECT_EQ(p.getValue(), 0.3f);
}

TEST(Parameter_T, OutOfRangeIsKeptButNotANumberOrInfinityIsNot)
{
    LinearFloat p = make<LinearFloat>(0.0f, 1.0f, 0.5f);
    p.setValue(2.0f); // the float kinds do not clamp
    EXPECT_EQ(p.getValue(), 2.0f);
    // 2.0 * 127: the MIDI face runs past 127 with the value.
    EXPECT_EQ(p.getMidiValue(), 254);
    // NaN leaves the value alone, but an infinity goes to the end of the range on its side.
    p.setValue(NAN);
    EXPECT_EQ(p.getValue(), 2.0f);
    p.setValue(HUGE_VALF);
    EXPECT_EQ(p.getValue(), 1.0f);
    p.setValue(-HUGE_VALF);
    EXPECT_EQ(p.getValue(), 0.0f);
    p.setMidiValueFloat(NAN);
    EXPECT_EQ(p.getValue(), 0.0f);
    p.setMidiValueFloat(HUGE_VALF);
    EXPECT_EQ(p.getValue(), 1.0f);
    // Text acts differently from setValue: "nan" doesn't keep the present 1 but loads as 0.
    p.setValueString("nan");
    EXPECT_EQ(p.getValue(), 0.0f);
    p.setValueString("-1e999");
    EXPECT_EQ(p.getValue(), 0.0f);

    // A MIDI value far beyond the scale overflows the exponential curve: the value stops at the
    // end it ran towards and the faces stay finite.
    ExpFloat e = make<ExpFloat>(20.0f, 20000.0f, 20.0f);
    e.setMidiValue(INT_MAX);
    EXPECT_EQ(e.getValue(), 20000.0f);
    EXPECT_TRUE(isfinite(e.getMidiValueFloat()));
    e.setMidiValueFloat(-1e30f);
    EXPECT_TRUE(isfinite(e.getValue()));
    QuadFloat q = make<QuadFloat>(0.0f, 1.0f, 0.0f);
    q.setMidiValueFloat(1e30f);
    EXPECT_EQ(q.getValue(), 1.0f);
}

TEST(Parameter_T, ValueTextAndCloneAs)
{
    ExpFloat p = make<ExpFloat>(20.0f, 20000.0f, 440.0f, 3);
    EXPECT_EQ(p.getValueString(), "440");
    EXPECT_EQ(p.getDisplayText(), "440.0 Hz");
    EXPECT_EQ(p.getDisplayType(), 3);
    p.setValueString("1000");
    EXPECT_EQ(p.getMidiValue(), 72);

    auto copy = p.cloneAs(7, "copy");
    // The copy must be of the same concrete type, not just another parameter with equal numbers.
    ASSERT_NE(dynamic_cast<ExpFloat *>(copy.get()), nullptr);
    EXPECT_EQ(copy->getIndex(), 7);
    EXPECT_STREQ(copy->getName(), "copy");
    EXPECT_EQ(copy->getValue(), p.getValue());
    EXPECT_EQ(copy->getMidiValueFloat(), p.getMidiValueFloat());
    EXPECT_EQ(copy->getDisplayText(), p.getDisplayText());
    // The new index and name belong to the copy alone.
    EXPECT_EQ(p.getIndex(), 1);
    EXPECT_STREQ(p.getName(), "p");

    LinearFloat unnamed;
    // A null name is accepted and read back as an empty string.
    unnamed.init(2, 0.0f, 1.0f, 0.0f, nullptr, 1);
    EXPECT_STREQ(unnamed.getName(), "");
}

TEST(Parameter_T, GenericSmoothedKindRampsInFromZero)
{
    LinearSmooth p = make<LinearSmooth>(0.0f, 1.0f, 0.5f);
    // The default is only the target at first; the current value starts at 0 and needs 1000 steps
    // of 0.5 / 1000 = 0.0005.
    EXPECT_EQ(p.getValue(), 0.0f);
    EXPECT_EQ(p.value.target, 0.5f);
    EXPECT_EQ(p.value.remaining, 1000);
    EXPECT_EQ(p.value.increment, 0.0005f);
    // The MIDI face follows the target, not the ramp.
    EXPECT_EQ(p.getMidiValue(), 64);
    EXPECT_EQ(p.getDisplayText(), "0.00"); // shows the current ramp value
    // One step in, a new target restarts the full count of 1000 instead of using the 999 left.
    p.value.step();
    p.setMidiValue(127);
    EXPECT_EQ(p.value.target, 1.0f);
    EXPECT_EQ(p.value.remaining, 1000);

    // A copy made in mid-ramp takes over the whole ramp state and so continues from the same
    // point.
    auto copy = p.cloneAs(5, "copy");
    auto *smooth = dynamic_cast<LinearSmooth *>(copy.get());
    ASSERT_NE(smooth, nullptr);
    EXPECT_EQ(smooth->value.current, p.value.current);
    EXPECT_EQ(smooth->value.target, p.value.target);
    EXPECT_EQ(smooth->value.increment, p.value.increment);
    EXPECT_EQ(smooth->value.remaining, p.value.remaining);

    // A target equal to the starting 0 leaves nothing to ramp.
    LinearSmooth silent = make<LinearSmooth>(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(silent.value.remaining, 0);
}
