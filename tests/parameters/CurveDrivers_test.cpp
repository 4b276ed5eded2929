/*
 * Checks the curves that map a MIDI value from 0 to 127 to a normalized position and back.
 * setMidiValue() stores the MIDI value and derives the position, and setNormalized() does the
 * reverse, rounding to a whole MIDI number. The tests cover both directions separately, then the
 * round trip, and last the positions that have no proper MIDI value. The middle of the range gets
 * special treatment, since 64 / 127 is not exactly one half.
 */
#include "parameters/CubeDriver.h"
#include "parameters/ExponentialDriver.h"
#include "parameters/LinearDriver.h"
#include "parameters/QuadDriver.h"
#include "parameters/SquareDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <math.h>

namespace
{
// The position is fed back into the same driver, so setNormalized() must recompute the MIDI value
// from it. Equality is exact, because a drift of one step would change a setting each time it is
// saved and loaded.
template <typename Driver>
void expectMidiRoundTrip(Driver d, const char *what)
{
    for (int m = 0; m <= 127; ++m)
    {
        d.setMidiValue((float)m);
        const float n = d.normalized;
        d.setNormalized(n);
        EXPECT_EQ(d.getMidiValueFloat(), (float)m) << what << " MIDI " << m;
        EXPECT_EQ(d.getMidiValue(), m) << what << " MIDI " << m;
    }
}

// A new driver for each call keeps an earlier setting from influencing the result.
template <typename Driver>
float positionOf(float m)
{
    Driver d;
    d.setMidiValue(m);
    return d.normalized;
}

template <typename Driver>
float midiOf(float n)
{
    Driver d;
    d.setNormalized(n);
    return d.midiValue;
}
} // namespace

TEST(CurveDrivers, EveryMidiValueSurvivesTheRoundTrip)
{
    expectMidiRoundTrip(LinearDriver{}, "linear");
    expectMidiRoundTrip(SquareDriver{}, "square");
    expectMidiRoundTrip(CubeDriver{}, "cube");
    expectMidiRoundTrip(QuadDriver{}, "quad");
    // The ranges include a negative one and a falling one, whose ratios of end to start are 10 and
    // 0.001; the logarithm needs that ratio to be positive.
    const float ranges[][2] = {{20.0f, 20000.0f}, {0.01f, 10.0f},  {0.25f, 4.0f},
                               {1.0f, 20.0f},     {-1.0f, -10.0f}, {20000.0f, 20.0f}};
    for (const auto &r : ranges)
    {
        ExponentialDriver d;
        d.setRange(r[0], r[1]);
        expectMidiRoundTrip(
            d, (std::string("exponential ") + std::to_string(r[0]) + " to " + std::to_string(r[1]))
                   .c_str());
    }
}

TEST(CurveDrivers, PositionsAroundTheMidpoint)
{
    // Away from the centre the position is a power of m / 127: for 63 that is 0.496063, squared
    // 0.246078. For 64 it would be 0.503937, but it is pinned to 0.5 and its powers.
    const struct
    {
        float midi;
        float linear, square, cube, quad;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {127.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {64.0f, 0.5f, 0.25f, 0.125f, 0.0625f},
        {63.0f, 0.496063f, 0.246078f, 0.122070f, 0.060555f},
        {65.0f, 0.511811f, 0.261951f, 0.134069f, 0.068618f},
        {64.5f, 0.507874f, 0.25f, 0.125f, 0.0625f},
    };
    for (const auto &c : cases)
    {
        const bool exact = c.midi == 0.0f || c.midi == 127.0f || c.midi == 64.0f;
        const float tolerance = exact ? 0.0f : 5e-7f;
        EXPECT_NEAR(positionOf<LinearDriver>(c.midi), c.linear, tolerance) << c.midi;
        EXPECT_NEAR(positionOf<SquareDriver>(c.midi), c.square, tolerance) << c.midi;
        EXPECT_NEAR(positionOf<CubeDriver>(c.midi), c.cube, tolerance) << c.midi;
        EXPECT_NEAR(positionOf<QuadDriver>(c.midi), c.quad, tolerance) << c.midi;
    }
    // The midpoint values are exact, not merely close.
    EXPECT_EQ(positionOf<SquareDriver>(64.5f), 0.25f);
    // The power curves treat a value between 64 and 65 as 64, whereas the linear one moves on, to
    // 64.5 / 127 = 0.507874 for example.
    EXPECT_EQ(positionOf<CubeDriver>(64.99f), 0.125f);
    // Only within 0.0001 of 64 does the linear curve snap.
    EXPECT_EQ(positionOf<LinearDriver>(63.99995f), 0.5f);
    EXPECT_NE(positionOf<LinearDriver>(64.0002f), 0.5f);
}

TEST(CurveDrivers, MidiFromPositions)
{
    EXPECT_EQ(midiOf<LinearDriver>(0.5f), 64.0f); // 0.5 * 127 + 0.4 alone would truncate to 63
    EXPECT_EQ(midiOf<LinearDriver>(0.50002f), 63.0f);
    // Adding 0.4 and truncating rounds up from a fraction of about .6: 10.55 gives 10.95 and so
    // 10, while 10.6 gives 11.
    EXPECT_EQ(midiOf<LinearDriver>(10.55f / 127.0f), 10.0f);
    EXPECT_EQ(midiOf<LinearDriver>(10.6f / 127.0f), 11.0f);
    EXPECT_EQ(midiOf<SquareDriver>(0.25f), 64.0f);
    // The square root of 0.5 is 0.7071, times 127 is 89.8, and adding 0.4 gives 90.2, so 90.
    EXPECT_EQ(midiOf<SquareDriver>(0.5f), 90.0f);
    EXPECT_EQ(midiOf<CubeDriver>(0.125f), 64.0f);
    EXPECT_EQ(midiOf<QuadDriver>(0.0625f), 64.0f);
}

TEST(CurveDrivers, ExponentialTaper)
{
    ExponentialDriver d;
    d.setRange(20.0f, 20000.0f);
    EXPECT_EQ(d.ratio, 1000.0f);
    EXPECT_FLOAT_EQ(d.logRatio, 6.9077554f);
    d.setMidiValue(64.0f);
    // The position is linear within the range, so it is scaled by 20000 - 20 = 19980. MIDI 64
    // gives 20 * 1000^(64 / 127) = 649.89, which shows that this curve has no pinned centre; that
    // would give 632.46.
    EXPECT_NEAR(20.0f + d.normalized * 19980.0f, 649.89f, 0.01f);
    d.setMidiValue(0.0f);
    EXPECT_EQ(d.normalized, 0.0f);
}

TEST(CurveDrivers, PositionsOffTheCurveGiveAFiniteMidiFace)
{
    // Negative positions have no real square root or logarithm, and the huge ones overflow a float
    // once scaled.
    const float bad[] = {-0.5f, -1e30f, 1e38f, HUGE_VALF, -HUGE_VALF, NAN};
    for (float n : bad)
    {
        LinearDriver l;
        SquareDriver s;
        CubeDriver c;
        QuadDriver q;
        ExponentialDriver e;
        e.setRange(20.0f, 20000.0f);
        l.setNormalized(n);
        s.setNormalized(n);
        c.setNormalized(n);
        q.setNormalized(n);
        e.setNormalized(n);
        for (float m : {l.midiValue, s.midiValue, c.midiValue, q.midiValue, e.midiValue})
            EXPECT_TRUE(isfinite(m)) << n;
        // The int face is the float face truncated and saturated, never an overflowed int.
        const double face = trunc((double)e.midiValue);
        // The comparison is made in double, which holds both int limits exactly; a float would
        // round INT_MAX up to 2147483648.
        EXPECT_EQ((double)e.getMidiValue(), std::clamp(face, (double)INT_MIN, (double)INT_MAX))
            << n;
    }
    LinearDriver l;
    l.setNormalized(1e30f);
    EXPECT_EQ(l.getMidiValue(), 2147483647);
}
