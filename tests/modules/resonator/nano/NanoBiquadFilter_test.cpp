/*
 * Checks the low-pass and high-pass biquads against fixed coefficients, their limits on cutoff and
 * Q, and the recursion that applies the coefficients to samples, then the linear range that maps
 * values to 0..1 and back. The filters are used both bare, through setCoefficients, and inside a
 * NanoElement, whose outer port passes the cutoff on when it renders.
 */
#include "modules/resonator/nano/NanoBiquadFilter.h"
#include "modules/resonator/nano/NanoElement.h"
#include "modules/resonator/nano/NanoLinearRange.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const float RATE = 44100.0f;

struct Coefficients
{
    float b0, b1, b2, a1, a2;
};

// A template, so that both filter classes, which share no base here, can be read through the same
// five members.
template <class F>
Coefficients coefficients(const F &f)
{
    return {f.b0, f.b1, f.b2, f.a1, f.a2};
}

void expectCoefficients(const Coefficients &got, const Coefficients &expected, const char *what)
{
    EXPECT_NEAR(got.b0, expected.b0, 1e-6f) << what;
    EXPECT_NEAR(got.b1, expected.b1, 1e-6f) << what;
    EXPECT_NEAR(got.b2, expected.b2, 1e-6f) << what;
    EXPECT_NEAR(got.a1, expected.a1, 1e-6f) << what;
    EXPECT_NEAR(got.a2, expected.a2, 1e-6f) << what;
}
} // namespace

TEST(NanoBiquadFilter, ButterworthAtOneKilohertz)
{
    // The low-pass passes DC at unity: its b values and 1 + a1 + a2 both come to 0.018416. The
    // high-pass has the same a1 and a2, but its b values add up to 0, so DC is blocked.
    const Coefficients lowPass = {0.0046040f, 0.0092080f, 0.0046040f, -1.7990964f, 0.8175124f};
    const Coefficients highPass = {0.9041522f, -1.8083044f, 0.9041522f, -1.7990964f, 0.8175124f};
    NanoBiquadLowPass lp;
    lp.init(RATE);
    expectCoefficients(coefficients(lp), lowPass, "low-pass after init");
    lp.setCoefficients(1000.0f, 0.70710677f);
    expectCoefficients(coefficients(lp), lowPass, "low-pass from cutoff and Q");
    NanoBiquadHighPass hp;
    hp.init(RATE);
    expectCoefficients(coefficients(hp), highPass, "high-pass after init");
    hp.setCoefficients(1000.0f, 0.70710677f);
    expectCoefficients(coefficients(hp), highPass, "high-pass from cutoff and Q");
}

TEST(NanoBiquadFilter, CutoffAndQAreHeldToTheirWorkingRanges)
{
    NanoElement<NanoBiquadLowPass> e;
    e.init(RATE);
    e.outer[0].value = 30000.0f;
    e.outer[0].dirty = true; // as a composing object's new default
    e.render(4);
    EXPECT_EQ(e.block.kCutoff.current, 22050.0f);
    // The angle stays between 0.0006 and 0.95 of pi. At 44100 Hz that is 13.23 Hz to 20947.5 Hz,
    // so a port value of 22050 Hz is accepted but designed as 20947.5.
    EXPECT_FLOAT_EQ(NanoBiquadLowPass::omega(22050.0f, RATE), 2.984513f);
    EXPECT_FLOAT_EQ(NanoBiquadLowPass::omega(0.01f, RATE), 0.0018849557f);
    NanoBiquadLowPass clamped;
    clamped.init(RATE);
    clamped.setCoefficients(22050.0f * 0.95f, 0.70710677f);
    expectCoefficients(coefficients(e.block), coefficients(clamped), "0.95 of Nyquist");

    NanoBiquadHighPass q1000, q100;
    q1000.init(RATE);
    q100.init(RATE);
    q1000.setCoefficients(1000.0f, 1000.0f);
    q100.setCoefficients(1000.0f, 100.0f);
    expectCoefficients(coefficients(q1000), coefficients(q100), "Q 1000 acts as 100");
}

TEST(NanoBiquadFilter, FiltersTheInputByItsCoefficients)
{
    NanoBiquadLowPass f;
    f.init(RATE);
    const float impulse[3] = {1.0f, 0.0f, 0.0f};
    f.input = impulse;
    f.render(3);
    EXPECT_FLOAT_EQ(f.output[0], f.b0);
    // The feedback terms are subtracted, so a1 and a2 carry the signs of the denominator. With the
    // 1 kHz design the second sample is 0.009208 + 1.7990964 x 0.004604, about 0.01749.
    EXPECT_FLOAT_EQ(f.output[1], f.b1 - f.a1 * f.b0);
    EXPECT_FLOAT_EQ(f.output[2], f.b2 - f.a1 * f.output[1] - f.a2 * f.output[0]);
}

TEST(NanoLinearRange, MapsBetweenNormalisedAndRange)
{
    NanoLinearRange r;
    r.init(2.0f, 6.0f);
    r.setNormalized(0.5f);
    EXPECT_EQ(r.value, 4.0f);
    // (5 - 2) / (6 - 2) = 0.75; the call also stores the 5 as the range's value.
    EXPECT_EQ(r.setValue(5.0f), 0.75f);
    EXPECT_EQ(r.value, 5.0f);
    // The ZeroAtZero forms map 0 to 0 in both directions, although 0 lies outside 2..6; the plain
    // mapping would give 2 one way and -0.5 the other. Other inputs map as usual: 4 gives 0.5.
    r.setNormalizedZeroAtZero(0.0f);
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_EQ(r.setValueZeroAtZero(0.0f), 0.0f);
    EXPECT_EQ(r.setValueZeroAtZero(4.0f), 0.5f);
}

TEST(NanoLinearRange, EmptyRangeGivesZeroInsteadOfDividingByZero)
{
    NanoLinearRange r;
    r.init(3.0f, 3.0f);
    EXPECT_EQ(r.setValue(5.0f), 0.0f);
}
