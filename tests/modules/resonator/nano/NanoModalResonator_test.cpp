/*
 * Drives a 64-mode resonator with impulses or silence and checks both its per-mode coefficients
 * and the sound they produce. Tests set port values, render a block, then derive each mode's
 * frequency and decay back from the coefficients, or compare samples with sums over amplitudes and
 * gains. The first render takes its targets at once while later ones glide across the block, so
 * several tests render once before making a change. Amplitudes and gains are overwritten by a
 * render and have to be copied beforehand if the old values matter.
 */
#include "modules/resonator/nano/NanoElement.h"
#include "modules/resonator/nano/NanoModalResonator.h"
#include "modules/resonator/nano/NanoModeTables.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
const float RATE = 44100.0f;
const float OMEGA0 = 1643.807f / RATE; // pitch 0

struct NanoResonator : ::testing::Test
{
    NanoModalResonator r;
    std::vector<float> input = std::vector<float>(256, 0.0f);

    void SetUp() override
    {
        r.init(RATE);
        r.input = input.data();
    }

    // Renders n frames with one unit impulse at sample `at` (none when negative).
    void renderImpulse(int n, int at = -1)
    {
        // Clearing in place keeps the pointer held by the resonator valid and removes the impulse
        // of the previous call.
        for (float &x : input)
            x = 0.0f;
        if (at >= 0)
            input[at] = 1.0f;
        r.render(n);
    }

    double peak(int n) const
    {
        // n should not exceed the frames of the last render, since samples beyond them come from
        // earlier blocks.
        double p = 0.0;
        for (int j = 0; j < n; ++j)
            p = fmax(p, fabs((double)r.output[j]));
        return p;
    }

    // The mode's frequency in radians per sample: D = cos(omega) G and E = -G.
    double omega(int k) const { return acos(-(double)r.D[k] / (double)r.E[k]); }

    // The mode's time to -60 dB in seconds: a2 = (1 - d) / (1 + d), d = 6.9 / samples.
    double decaySeconds(int k) const
    {
        // The map between d and a2 is its own inverse. For 2 s, d = 6.9 / 88200, about 7.8e-5,
        // which gives a2 of about 0.99984.
        const double d = (1.0 - r.a2[k]) / (1.0 + r.a2[k]);
        return 6.9 / d / RATE;
    }
};
} // namespace

TEST(NanoPowInt, WholeExponentsExactFractionsLinearNonFiniteThrough)
{
    struct Case
    {
        // Fractional exponents lie on a straight line between whole powers: 2^2.5 is midway
        // between 4 and 8, so 6 and not 5.66. A negative exponent takes the reciprocal after that
        // step: 10^1.5 becomes 10 + 0.5 * 90 = 55, hence 1/55.
        float x, e, expected;
    } cases[] = {
        {2.0f, 3.0f, 8.0f},  {2.0f, 0.0f, 1.0f}, {2.0f, -2.0f, 0.25f},         {2.0f, 2.5f, 6.0f},
        {3.0f, 1.25f, 4.5f}, {0.5f, 1.0f, 0.5f}, {10.0f, -1.5f, 1.0f / 55.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(nanoPowInt(c.x, c.e), c.expected) << c.x << "^" << c.e;
    EXPECT_TRUE(isinf(nanoPowInt(INFINITY, 2.0f)));
    EXPECT_TRUE(isnan(nanoPowInt(2.0f, NAN)));
    EXPECT_TRUE(isinf(nanoPowInt(2.0f, INFINITY)));
}

TEST_F(NanoResonator, FirstRenderWithDefaultsComputesTheAmplitudesAndDoesNotInterpolate)
{
    renderImpulse(64, 0);
    EXPECT_NEAR(r.A[0], 1185.1f, 0.1f);
    EXPECT_NEAR(r.A[1], 1452.3f, 0.1f);
    EXPECT_NEAR(r.A[2], 595.1f, 0.1f);
    // Without interpolation the first sample already answers with the new amplitudes and gains.
    double expected = 0.0;
    // With all mode states at zero and a unit impulse at sample 0, each mode contributes just gain
    // times amplitude.
    for (int k = 0; k < 64; ++k)
        expected += (double)r.H[k] * (double)r.A[k];
    EXPECT_NEAR(r.output[0], expected, fabs(expected) * 1e-4);
    EXPECT_GT(peak(64), 0.0);
}

TEST_F(NanoResonator, HarmonicModesAboveZeroPointNineNineRadiansSitThere)
{
    renderImpulse(44);
    for (int k = 0; k < 64; ++k)
    {
        // At this pitch the fundamental is about 0.0373 radians per sample. Mode 25 lands at 0.969
        // and keeps its place, while mode 26 would reach 1.006 and is held at 0.99.
        const double wanted = fmin(OMEGA0 * (k + 1), 0.99);
        EXPECT_NEAR(omega(k), wanted, 2e-4) << "mode " << k;
    }
    EXPECT_NEAR(omega(63), 0.99, 1e-5);
}

TEST_F(NanoResonator, DecayTimeFollowsGammaOverTheModeRatio)
{
    r.kDecay0.value = 2.0f;
    r.kGamma.value = 0.0f;
    renderImpulse(44);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(decaySeconds(k), 2.0, 2e-3) << "gamma 0, mode " << k;
    r.kGamma.value = -1.0f;
    renderImpulse(44);
    // The decay is kDecay0 times the mode ratio to the power gamma: at gamma -1, mode 3 has ratio
    // 4 and rings for 0.5 s.
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(decaySeconds(k), 2.0 / (k + 1), 2e-3) << "gamma -1, mode " << k;
}

TEST_F(NanoResonator, InharmonicityStretchesOrCollapsesTheModes)
{
    r.kInharmonicity.value = 1.0f;
    renderImpulse(44);
    // Full inharmonicity turns ratio r into r squared. Five modes are checked because the fifth is
    // at 25 * 0.0373 = 0.93, and a sixth at 36 times the fundamental would run into the 0.99
    // limit.
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(omega(k), OMEGA0 * (k + 1) * (1 + k), 2e-4) << "stretched mode " << k;
    r.kInharmonicity.value = -1.0f;
    renderImpulse(44);
    for (int k = 0; k < 20; ++k)
        EXPECT_NEAR(omega(k), OMEGA0, 2e-4) << "compressed mode " << k;
}

TEST_F(NanoResonator, LowCutScalesModesBelowItByTheSquaredRatio)
{
    renderImpulse(44);
    // Copied now because the next render overwrites A.
    std::vector<float> plain(r.A, r.A + 64);
    r.kLowCutMode.value = 3.0f;
    renderImpulse(44);
    for (int k = 0; k < 8; ++k)
    {
        const float ratio = (float)(k + 1);
        // A cut of 3 puts the corner at ratio 4: modes 0, 1 and 2 are scaled by 1/16, 1/4 and
        // 9/16, and mode 3 onwards is untouched.
        const float scale = ratio < 4.0f ? (ratio / 4.0f) * (ratio / 4.0f) : 1.0f;
        EXPECT_NEAR(r.A[k], plain[k] * scale, fabs(plain[k]) * 1e-5) << "mode " << k;
    }
}

TEST_F(NanoResonator, AmplitudesKeepAwayFromZero)
{
    // Called directly, without a render, so the position and the number of modes can be chosen
    // freely.
    r.interpolateTable(0.0f, 0.0f, 3000.0f, 4, 0.0f); // position 0: every shape is exactly 0
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(r.A[k], -0.03f) << "mode " << k;
    r.interpolateTable(0.5f, 0.45f, 3000.0f, 2, 0.0f); // the middle: a node of mode 1
    EXPECT_FLOAT_EQ(r.A[1], 0.03f);
}

TEST_F(NanoResonator, TypeChangeClearsTheModesAndFadesToTheNewTableAcrossTheBlock)
{
    // Leaves the modes ringing, so that a missing clear at the type change would spoil the first
    // sample checked below.
    renderImpulse(64, 0);
    renderImpulse(64);
    const std::vector<float> oldA(r.A, r.A + 64), oldH(r.H, r.H + 64);
    r.kType.value = 4.0f;
    renderImpulse(64, 0);

    const NanoModeTable &grid = nanoModeTable(kRectangularMembraneModes);
    EXPECT_EQ(r.shapes, grid.shapes);
    // Bilinear lookup at (0.29, 0.261) in the 15 by 15 grid of mode 0.
    const float u = 0.29f * 14.0f, v = 0.261f * 14.0f;
    // u = 4.06 and v = 3.654, so the cell starts at column 4, row 3, with weights 0.06 across and
    // 0.654 down.
    const int i = (int)u, j = (int)v;
    const float m = u - (float)i, f = v - (float)j;
    const float *g = grid.shapes;
    const float expected =
        fabsf((g[j * 15 + i + 1] * m + g[j * 15 + i] * (1 - m)) * (1 - f) +
              (g[(j + 1) * 15 + i + 1] * m + g[(j + 1) * 15 + i] * (1 - m)) * f) *
        0.5f * 3000.0f;
    EXPECT_NEAR(r.A[0], expected, expected * 1e-5);

    // Sample 0 of the block is 1/64 of the way from the old amplitudes and gains to the new ones,
    // and the old ringing is gone (states cleared).
    double firstSample = 0.0;
    for (int k = 0; k < 64; ++k)
    {
        // The glide has already taken its first step at sample 0, unlike a ramp that starts on the
        // old value.
        const double a = oldA[k] + (r.A[k] - oldA[k]) / 64.0;
        const double h = oldH[k] + (r.H[k] - oldH[k]) / 64.0;
        firstSample += a * h;
    }
    EXPECT_NEAR(r.output[0], firstSample, fabs(firstSample) * 1e-3);
}

TEST_F(NanoResonator, HeldResetRestartsEveryBlockAndOnceMoreWhenReleased)
{
    renderImpulse(64, 0);
    renderImpulse(64);
    ASSERT_GT(peak(64), 1e-3); // ringing
    // Reset is a level and not a trigger: each block that starts with it held begins from cleared
    // modes, yet an impulse inside that block still rings until its end.
    r.kReset.value = 1.0f;
    renderImpulse(64);
    EXPECT_LT(peak(64), 1e-12) << "raised reset clears the ringing";
    renderImpulse(64, 0);
    EXPECT_GT(peak(64), 1e-3) << "while held, a block still rings within itself";
    r.kReset.value = 0.0f;
    renderImpulse(64);
    EXPECT_LT(peak(64), 1e-12) << "the block where reset returns to 0 restarts once more";
    renderImpulse(64, 0);
    renderImpulse(64);
    EXPECT_GT(peak(64), 1e-3) << "afterwards the modes ring on";
}

TEST_F(NanoResonator, OctaveChangeGlidesTheForceScaleGeometricallyAcrossTheBlock)
{
    // Uses up the first render, which does not glide, so that the pitch change below does.
    renderImpulse(64);
    // Restarting in the block of the change keeps the coefficients constant, so the response to
    // an impulse at sample 32 shows the force scale alone.
    r.kPitch.value = 1.0f;
    r.kReset.value = 1.0f;
    renderImpulse(64, 32);

    NanoModalResonator fixed;
    fixed.init(RATE);
    fixed.input = input.data();
    fixed.kPitch.value = 1.0f;
    fixed.render(64); // first render: no glide, force scale 2

    // The impulse at sample 32 is struck halfway through the glide from 1 to 2. A geometric glide
    // stands at the square root of 2 there, 0.707 of the final scale, where a linear one would
    // give 1.5 / 2 = 0.75.
    for (int j = 33; j < 64; ++j)
        EXPECT_NEAR(r.output[j], fixed.output[j] * powf(2.0f, -0.5f),
                    fabsf(fixed.output[j]) * 1e-4 + 1e-12f)
            << "sample " << j;
}

TEST(NanoModalResonatorElement, OuterPortsDriveTheResonatorAndFullVolumeAddsNothing)
{
    std::vector<float> input(64, 0.0f);
    input[0] = 1.0f;
    NanoElement<NanoModalResonator> e;
    e.init(RATE);
    e.block.input = input.data();
    e.outer[0].latch(1.0f); // kPitch
    e.outer[7].latch(2.0f); // kType
    e.render(64);
    EXPECT_FLOAT_EQ(e.block.kPitch.current, 1.0f);
    EXPECT_EQ(e.block.shapes, nanoModeTable(kTunedBarModes).shapes);

    // A resonator without the wrapper, given the same settings, serves as the reference: at full
    // volume the element must add no dry signal and no scaling of its own.
    NanoModalResonator bare;
    bare.init(RATE);
    bare.input = input.data();
    bare.kPitch.value = 1.0f;
    bare.kType.value = 2.0f;
    bare.render(64);
    for (int j = 0; j < 64; ++j)
        EXPECT_NEAR(e.block.output[j], bare.output[j], 1e-9f) << "sample " << j;
}
