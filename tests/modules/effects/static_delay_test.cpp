// The static delay: the 5-second target of time_param 127, the one-second glide and the distance
// it keeps after, the rate limit, and held time values.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// The sample index as the signal, so the output tells the distance it was read from.
std::vector<float> ramp(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float)i;
    return x;
}

// Where the one-pole glide of 2 pi / rate per sample stands after one second, from 0.
double glided(double target, double rate)
{
    return target * (1.0 - pow(1.0 - 6.2831855 / rate, trunc(rate)));
}
} // namespace

TEST(StaticDelay, GlidesOneSecondTowardsItsTargetThenKeepsTheDistance)
{
    // t = 10: 0.0003100006 x 44100 x 100 = 1367 samples; t = 127: 220,500 (5 s) in the
    // 262,144-float line. The single-precision glide lands within a few samples per 10,000 of
    // the closed form.
    const struct
    {
        int t;
        double target;
    } cases[] = {{10, 1367.0}, {127, 220500.0}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_static_delay("44100 512 sd"));
        ASSERT_NE(b.m, nullptr);
        b.set(1, MESSAGE_MIDI_INT, (float)c.t);
        EXPECT_EQ(b.get(1).second.value.i, c.t);
        const size_t steady = 44100 + (size_t)c.target;
        const std::vector<float> out = run(b, {ramp(steady + 2000)})[0];
        const float distance = (float)steady - out[steady];
        EXPECT_NEAR(distance, glided(c.target, 44100.0), 5e-4 * c.target + 1.5) << c.t;
        for (size_t i = steady; i < out.size(); ++i)
            ASSERT_EQ((float)i - out[i], distance) << i;
        if (c.t == 10)
        {
            EXPECT_NE(out[44099], floorf(out[44099])) << "read between samples while gliding";
            EXPECT_EQ(44100.0f - out[44100], distance) << "the distance the glide ended with";
        }
    }
}

TEST(StaticDelay, NoModuleAbove192kHzAndTimesHeldTo127)
{
    EXPECT_EQ(create_static_delay("192001 512 sd"), nullptr);
    EXPECT_EQ(create_static_delay("0 512 sd"), nullptr);
    ModuleBench b(create_static_delay("192000 512 sd"));
    ASSERT_NE(b.m, nullptr);
    b.set(1, MESSAGE_MIDI_FLOAT, 1e30f);
    EXPECT_EQ(b.get(1).second.value.i, 127);
    load_lines(b.m, "time_param -4\n");
    EXPECT_EQ(b.get(1).second.value.i, 0);
    load_lines(b.m, "3 9000\n");
    EXPECT_EQ(saved_state(b.m), "time_param   127\n");
    EXPECT_EQ(b.get(2).first, 1);
}
