/*
 * Checks a filter section whose six coefficients each glide from a current value to a target value
 * as samples are ticked through it. The tests set up a section, call a setter, then compare a
 * snapshot of its coefficients with computed numbers or with a second section. A setter that jumps
 * shows its result in the current values at once. One that glides fills in the targets, and the
 * current values arrive after 30 ticks unless the ramp length was changed. The tests read the
 * ramps and the sample history directly, so they depend on those fields as well as on the output.
 */
#include "modules/dsp/RampedBiquad.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
struct Coefficients
{
    // The helpers below and the expected values in the tests fill this by position, so the order
    // must stay b0, b1, b2, a0, a1, a2.
    float b0, b1, b2, a0, a1, a2;
};

// Where the section is heading: the snapshot to use after a gliding setter, when the current
// values have not moved yet.
Coefficients targets(const RampedBiquad &f)
{
    return {f.b0.target, f.b1.target, f.b2.target, f.a0.target, f.a1.target, f.a2.target};
}

Coefficients currents(const RampedBiquad &f)
{
    return {f.b0.current, f.b1.current, f.b2.current, f.a0.current, f.a1.current, f.a2.current};
}

// The tolerance is absolute and suits coefficients of order 1; `what` names the failing case in
// the message.
void expect_same(const Coefficients &a, const Coefficients &b, const char *what)
{
    EXPECT_NEAR(a.b0, b.b0, 2e-6f) << what;
    EXPECT_NEAR(a.b1, b.b1, 2e-6f) << what;
    EXPECT_NEAR(a.b2, b.b2, 2e-6f) << what;
    EXPECT_NEAR(a.a0, b.a0, 2e-6f) << what;
    EXPECT_NEAR(a.a1, b.a1, 2e-6f) << what;
    EXPECT_NEAR(a.a2, b.a2, 2e-6f) << what;
}

RampedBiquad fresh(float rate = 48000.0f)
{
    RampedBiquad f;
    f.init(rate);
    return f;
}
} // namespace

TEST(RampedBiquad, HzSettersFollowTheCookbookAtTheSectionsRate)
{
    const double w = 2.0 * M_PI * 1000.0 / 48000.0, c = cos(w), s = sin(w);
    // alpha is sin(w) / (2Q); the second 2.0 is the Q passed to the low-pass and high-pass below.
    const double alpha = s / (2.0 * 2.0);
    RampedBiquad lp = fresh(), hp = fresh(), bp = fresh();
    // The last argument `true` makes the setter jump, so the current values can be compared
    // without a tick.
    lp.setLowpass(1000.0f, 2.0f, true);
    hp.setHighpass(1000.0f, 2.0f, true);
    bp.setBandpass(1000.0f);
    // setBandpass takes no Q, so its alpha is a fixed multiple of the sine.
    const double a0 = 1.0 + alpha, bpAlpha = 0.7072136 * s;
    expect_same(currents(lp),
                {float((1 - c) / 2), float(1 - c), float((1 - c) / 2), float(a0), float(-2 * c),
                 float(1 - alpha)},
                "low-pass");
    expect_same(currents(hp),
                {float((1 + c) / 2), float(-1 - c), float((1 + c) / 2), float(a0), float(-2 * c),
                 float(1 - alpha)},
                "high-pass");
    expect_same(
        currents(bp),
        {float(s / 2), 0.0f, float(-s / 2), float(1 + bpAlpha), float(-2 * c), float(1 - bpAlpha)},
        "band-pass");
    EXPECT_EQ(lp.gain.current, 1.0f);
}

TEST(RampedBiquad, GlidesOverThirtySamplesFromTheOldCoefficients)
{
    RampedBiquad f = fresh();
    EXPECT_EQ(f.tick(1.0f), 0.0f) << "fresh: b0 is 0";
    f.setLowpass(2000.0f, 0.7f, false);
    const Coefficients wanted = targets(f);
    // The first sample still runs on the old coefficients (b0 0, a0 0.1).
    EXPECT_EQ(f.tick(1.0f), 0.0f);
    // The tick above was step 1 and this loop adds 28, which makes 29; the single tick after the
    // check is the 30th.
    for (int i = 1; i < 29; ++i)
        f.tick(0.0f);
    EXPECT_NE(f.b0.current, wanted.b0) << "29 steps: not there yet";
    f.tick(0.0f);
    const Coefficients now = currents(f);
    // Compared exactly: the last step must land on the target itself, not on a rounded sum of
    // increments.
    EXPECT_EQ(now.b0, wanted.b0);
    EXPECT_EQ(now.a0, wanted.a0);
    EXPECT_EQ(now.a2, wanted.a2);
    EXPECT_EQ(f.b0.remaining, 0);

    // A setter with the values already current leaves the ramps still, even mid-glide.
    f.setLowpass(500.0f, 0.7f, false);
    for (int i = 0; i < 5; ++i)
        f.tick(0.0f);
    const Coefficients mid = currents(f);
    // Five ticks leave 25 of the 30 steps; aiming at the current values must drop that count to 0.
    f.setTargets(mid.b0, mid.b1, mid.b2, mid.a0, mid.a1, mid.a2);
    EXPECT_EQ(f.b0.remaining, 0);
    EXPECT_EQ(f.a1.remaining, 0);
    EXPECT_EQ(f.b0.target, mid.b0);
}

TEST(RampedBiquad, FrequencyAndQClamps)
{
    // Each row pairs an input with the in-range input it must act like, e.g. 28800 Hz like 21600
    // Hz. In the row for 1 Hz, a0 and a2 tell the two apart: with Q 1, alpha is about 0.00094 at
    // 14.4 Hz but 0.000065 at 1 Hz, far more than the tolerance.
    struct Case
    {
        const char *what;
        float frequency, q;     // given
        float asFrequency, asQ; // behaves as
    } cases[] = {
        {"above 0.45 x rate", 0.6f * 48000.0f, 1.0f, 0.45f * 48000.0f, 1.0f},
        {"far above", 1e9f, 1.0f, 0.45f * 48000.0f, 1.0f},
        {"below 0.0003 x rate", 1.0f, 1.0f, 0.0003f * 48000.0f, 1.0f},
        {"q 250", 1000.0f, 250.0f, 1000.0f, 100.0f},
    };
    for (const Case &c : cases)
        for (int kind = 0; kind < 2; ++kind)
        {
            RampedBiquad given = fresh(), expected = fresh();
            if (kind == 0)
            {
                given.setLowpass(c.frequency, c.q, true);
                expected.setLowpass(c.asFrequency, c.asQ, true);
            }
            else
            {
                given.setHighpass(c.frequency, c.q, true);
                expected.setHighpass(c.asFrequency, c.asQ, true);
            }
            expect_same(currents(given), currents(expected), c.what);
        }
    EXPECT_EQ(RampedBiquad::modulatedTwoQ(250.0f, 0.0f), 200.0f);
    EXPECT_EQ(RampedBiquad::modulatedTwoQ(100.0f, 0.0f), 200.0f);
    EXPECT_EQ(RampedBiquad::modulatedTwoQ(50.0f, 1.0f), 200.0f) << "50 x 2^1 = 100 exactly";
    // 0.5 x 2^2 = 2, doubled to 4; the limit of 100 applies to Q before the doubling.
    EXPECT_EQ(RampedBiquad::modulatedTwoQ(0.5f, 2.0f), 4.0f);
}

TEST(RampedBiquad, ModulatedOmegaBeyondNineTenthsPiGivesTheFixedConstants)
{
    // The divisor 4 is 2 x q, so it has to change along with q.
    const float q = 2.0f, alpha = 0.30901703f / 4.0f;
    struct Case
    {
        // Here 1 is the band-pass, whereas in the clamp test above kind 1 is the high-pass.
        int kind; // 0 low, 1 band, 2 high
        Coefficients fixed;
    } cases[] = {
        {0, {0.97552824f, 1.9510565f, 0.97552824f, 1 + alpha, 1.902113f, 1 - alpha}},
        {1, {0.15450852f, 0.0f, -0.15450852f, 1 + alpha, 1.902113f, 1 - alpha}},
        {2, {0.02447176f, -0.04894352f, 0.02447176f, 1 + alpha, 1.902113f, 1 - alpha}},
    };
    for (const Case &c : cases)
        for (float octaves : {0.0f, 3.0f, NAN})
        {
            RampedBiquad f = fresh();
            // NAN also takes omega 1; the product is then NAN, for which every ordered comparison
            // is false, and it must still end at the fixed constants.
            const float omega = octaves == 0.0f ? 3.0f : 1.0f; // 1 x 2^3 = 8 > 0.9 pi as well
            if (c.kind == 0)
                f.setLowpassModulated(omega, octaves, q, 0.0f);
            else if (c.kind == 1)
                f.setBandpassModulated(omega, octaves, q, 0.0f);
            else
                f.setHighpassModulated(omega, octaves, q, 0.0f);
            const Coefficients t = targets(f);
            // Exact equality, so alpha must be formed in float with the same rounding as in the
            // section.
            EXPECT_EQ(t.b0, c.fixed.b0) << c.kind << " " << octaves;
            EXPECT_EQ(t.b1, c.fixed.b1) << c.kind;
            EXPECT_EQ(t.b2, c.fixed.b2) << c.kind;
            EXPECT_EQ(t.a0, c.fixed.a0) << c.kind;
            EXPECT_EQ(t.a1, c.fixed.a1) << c.kind;
            EXPECT_EQ(t.a2, c.fixed.a2) << c.kind;
            EXPECT_EQ(f.b0.remaining, 30) << "modulated setters glide";
        }
}

TEST(RampedBiquad, ModulatedSettersMoveOmegaAndQInOctaves)
{
    RampedBiquad moved = fresh(), direct = fresh();
    moved.setBandpassModulated(0.1f, 1.0f, 3.0f, -1.0f);
    direct.setBandpassModulated(0.2f, 0.0f, 1.5f, 0.0f);
    expect_same(targets(moved), targets(direct), "2^1 x omega, 2^-1 x q");
    // The modulated Q is 3 x 2^-1 = 1.5, so alpha is s / (2 x 1.5).
    const float s = sinf(0.2f), alpha = s / 3.0f;
    EXPECT_FLOAT_EQ(direct.b0.target, s / 2.0f) << "constant skirt gain";
    EXPECT_FLOAT_EQ(direct.a0.target, 1.0f + alpha);

    RampedBiquad low = fresh();
    low.setLowpassModulated(1e-6f, 0.0f, 1.0f, 0.0f);
    RampedBiquad floor = fresh();
    // The same floor as in the Hz setters: 2 pi x 0.0003 = 0.0006 pi.
    floor.setLowpassModulated(0.0018849557f, 0.0f, 1.0f, 0.0f);
    expect_same(targets(low), targets(floor), "raised to 0.0006 pi");

    // A Q modulation that underflows 2^x to 0 keeps the section finite.
    RampedBiquad deep = fresh();
    deep.setLowpassModulated(0.1f, 0.0f, 1.0f, -1000.0f);
    // Without the snap, the first 29 samples would run on coefficients still gliding from the
    // fresh ones.
    deep.snapToTargets();
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(isfinite(deep.tick(i % 2 ? 1.0f : -1.0f))) << i;
}

TEST(RampedBiquad, JumpsClearTheHistoryAndClearingAloneKeepsTheCoefficients)
{
    RampedBiquad f = fresh();
    f.setLowpass(1000.0f, 1.0f, true);
    for (int i = 0; i < 10; ++i)
        f.tick(1.0f);
    // Makes sure there is history to clear; with y1 at 0 the comparison with the clean section
    // would prove little.
    ASSERT_NE(f.y1, 0.0f);
    RampedBiquad clean = fresh();
    clean.setLowpass(3000.0f, 1.0f, true);
    f.setLowpass(3000.0f, 1.0f, true);
    EXPECT_EQ(f.tick(0.5f), clean.tick(0.5f)) << "the next output depends on the new input only";
    f.setBandpass(200.0f);
    clean.setBandpass(200.0f);
    EXPECT_EQ(f.tick(0.5f), clean.tick(0.5f));

    f.setLowpass(500.0f, 1.0f, false);
    // Taken while the glide is pending, so these are still the band-pass values; a snap to the
    // low-pass targets would show up as a difference.
    const Coefficients before = currents(f);
    f.clearHistory();
    expect_same(currents(f), before, "no snap");
    EXPECT_EQ(f.b0.remaining, 30);
    EXPECT_EQ(f.x1, 0.0f);
    EXPECT_EQ(f.y2, 0.0f);
}

TEST(RampedBiquad, FirstOrderRunAndOwnerRampLength)
{
    RampedBiquad f = fresh(44100.0f);
    // Integer division: 44100 / 40 gives 1102, so the glide below ends on tick 1102, after the
    // loop's 1101 and one more.
    f.setRampLength(44100 / 40); // an equaliser band's 25 ms
    const float p = 0.25f;
    // The feedback coefficient is subtracted, so a1 = p - 1 = -0.75 adds 0.75 x y1 to the output.
    f.setFirstOrderTargets(p, 0.0f, 1.0f, p - 1.0f);
    EXPECT_EQ(f.b2.current, 0.0f);
    EXPECT_EQ(f.a2.target, 0.0f);
    EXPECT_EQ(f.a2.rampLength, 1102);
    for (int i = 0; i < 1101; ++i)
        f.tickFirstOrder(0.0f);
    EXPECT_NE(f.b0.current, p);
    f.tickFirstOrder(0.0f);
    EXPECT_EQ(f.b0.current, p);
    EXPECT_EQ(f.a0.current, 1.0f);

    // y = p x + (1 - p) y1, over x1 and y1 only.
    f.clearHistory();
    f.x2 = 100.0f; // never read in first order
    f.y2 = 100.0f;
    std::vector<float> y;
    for (float x : {1.0f, 0.0f, 0.0f})
        y.push_back(f.tickFirstOrder(x));
    // An impulse response: 0.25 x 1, then 0.75 x 0.25 = 0.1875, then 0.75 x 0.1875 = 0.140625.
    EXPECT_FLOAT_EQ(y[0], 0.25f);
    EXPECT_FLOAT_EQ(y[1], 0.1875f);
    EXPECT_FLOAT_EQ(y[2], 0.140625f);
    // Still the planted value, so the first-order run does not shift x1 into x2.
    EXPECT_EQ(f.x2, 100.0f);
}
