#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits.h>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum
{
    COARSE = 1,
    FINE = 2,
    RANGE = 3,
    WAVE = 4,
    FM1 = 5,
    PULSE_WIDTH = 7,
    PWM = 8,
    FREQUENCY = 9
};

int reading(ModuleBench &t, int id)
{
    return t.get(id).second.value.i;
}

std::string saved(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, "  ");
    return out.str();
}

void load(t_module *m, const std::string &block)
{
    std::istringstream in(block);
    m->load_state(m, in);
}

std::vector<float> render(ModuleBench &t, int blocks)
{
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        t.process(512);
        out.insert(out.end(), t.out[0].begin(), t.out[0].end());
    }
    return out;
}

} // namespace

TEST(Vco, ReadingsOfTheControls)
{
    ModuleBench t(create_vco("44100 512 osc"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "vco");
    struct Case
    {
        int coarse, fine, range, frequency;
    } pitches[] = {{64, 64, 2, 261}, {127, 127, 4, 19379}};
    for (const Case &c : pitches)
    {
        t.set(COARSE, MESSAGE_MIDI_INT, (float)c.coarse);
        t.set(FINE, MESSAGE_MIDI_INT, (float)c.fine);
        t.set(RANGE, MESSAGE_MIDI_INT, (float)c.range);
        EXPECT_EQ(reading(t, FREQUENCY), c.frequency) << c.coarse;
        EXPECT_EQ(reading(t, COARSE), c.coarse);
        EXPECT_EQ(reading(t, FINE), c.fine);
    }
    for (int width : {0, 64, 127})
    {
        t.set(PULSE_WIDTH, MESSAGE_MIDI_INT, (float)width);
        EXPECT_EQ(reading(t, PULSE_WIDTH), width);
    }
}

TEST(Vco, OnlyItsOwnIdsAnswerFound)
{
    ModuleBench t(create_vco("44100 512 osc"));
    for (int id : {0, 10, -1, 65535})
        EXPECT_EQ(t.get(id).first, 1) << id;
    for (int id = COARSE; id <= FREQUENCY; ++id)
        EXPECT_EQ(t.get(id).first, 0) << id;
}

TEST(Vco, FractionalRangeSurvivesTheStateText)
{
    ModuleBench t(create_vco("44100 512 osc"));
    t.set(RANGE, MESSAGE_MIDI_FLOAT, 1.5f);
    EXPECT_EQ(reading(t, RANGE), 2);
    const std::string text = saved(t.m);
    ModuleBench copy(create_vco("44100 512 osc"));
    load(copy.m, text + "}\n");
    EXPECT_EQ(reading(copy, RANGE), 2);
    EXPECT_EQ(saved(copy.m), text);
}

TEST(Vco, StateTextHasEightPaddedLines)
{
    ModuleBench t(create_vco("44100 512 osc"));
    EXPECT_EQ(saved(t.m), "   coarse           8.03133\n"
                          "   fine             0\n"
                          "   range            0\n"
                          "   wave_type        1\n"
                          "   freq_mod1        0\n"
                          "   freq_mod2        0\n"
                          "   pulse_width      0.2\n"
                          "   pulse_width_mod  0\n");
}

TEST(Vco, FreshBlockPulseRunsAtMiddleCHighForAFifthOfItsFirstCycle)
{
    ModuleBench t(create_vco("44100 512 osc"));
    const std::vector<float> s = render(t, 4);
    const float period = 44100.0f / 261.62f;
    int high = 0;
    for (int i = 0; i < (int)period; ++i)
        high += s[(size_t)i] > 0.5f;
    EXPECT_NEAR(high, 0.2f * period, 1.5f);
    // The preloaded edges leave the later cycles between two levels a step apart.
    float low = 1e9f, top = -1e9f;
    for (size_t i = 400; i < s.size(); ++i)
    {
        low = fminf(low, s[i]);
        top = fmaxf(top, s[i]);
    }
    EXPECT_NEAR(top - low, 1.0f, 0.3f); // with the ringing of both edges
    const float middle = 0.5f * (low + top);
    std::vector<int> edges;
    for (size_t i = 401; i < s.size(); ++i)
        if (s[i - 1] < middle && s[i] >= middle)
            edges.push_back((int)i);
    ASSERT_GE(edges.size(), 9u);
    EXPECT_NEAR((float)(edges[8] - edges[0]), 8.0f * period, 2.0f);
}

namespace
{
// Per-sample output of n ticks, the output starting from silence.
std::vector<float> ticks(ModuleBench &t, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
    {
        t.m->tick(t.m);
        out.push_back(t.out[0][0]);
    }
    return out;
}
} // namespace

TEST(Vco, ImpulseTrainFollowsTheRunningEdgesAndPulseReArmsThem)
{
    ModuleBench pulse(create_vco("44100 512 osc"));
    ModuleBench switched(create_vco("44100 512 osc"));
    pulse.out[0][0] = switched.out[0][0] = 0.0f;
    ticks(pulse, 1000);
    ticks(switched, 1000);
    switched.set(WAVE, MESSAGE_MIDI_INT, 4.0f);
    float before = pulse.out[0][0];
    const std::vector<float> a = ticks(pulse, 600);
    const std::vector<float> b = ticks(switched, 600);
    // The impulse train is the pulse before its integrator, edge for edge.
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_NEAR(b[i], a[i] - 0.999995f * before, 1e-4f) << i;
        before = a[i];
    }

    // Back to the pulse while it stands high between edges: a new rising edge comes at once.
    int since_rise = -1;
    while (since_rise < 20)
    {
        const float previous = pulse.out[0][0];
        pulse.m->tick(pulse.m);
        switched.m->tick(switched.m);
        if (previous < 0.5f && pulse.out[0][0] >= 0.5f)
            since_rise = 0;
        else if (since_rise >= 0)
            ++since_rise;
    }
    switched.set(WAVE, MESSAGE_MIDI_INT, 1.0f);
    const std::vector<float> rearmed = ticks(switched, 12);
    EXPECT_LT(fabsf(rearmed[2]), 0.1f);
    EXPECT_NEAR(rearmed[11], 1.0f, 0.1f);
}

TEST(Vco, NoiseStaysWithinNinetyPercent)
{
    ModuleBench t(create_vco("44100 512 osc"));
    t.set(WAVE, MESSAGE_MIDI_INT, 3.0f);
    t.set(FM1, MESSAGE_MIDI_INT, 127.0f);
    t.input(1, std::vector<float>(512, 3.0f));
    const std::vector<float> s = render(t, 40);
    float low = 1.0f, top = -1.0f;
    for (float v : s)
    {
        low = fminf(low, v);
        top = fmaxf(top, v);
    }
    EXPECT_GE(low, -0.9f - 1e-6f);
    EXPECT_LE(top, 0.9f);
    EXPECT_LT(low, -0.85f);
    EXPECT_GT(top, 0.85f);
}

TEST(Vco, LoadedPitchControlsAreHeldToTheSpanTheirMessagesReach)
{
    const struct
    {
        const char *block;
        int coarse, fine, range;
    } cases[] = {{"coarse 50 fine 3 range 9 }", 127, 128, 4},
                 {"coarse -4 fine -3 range -9 }", 0, 0, 0},
                 {"coarse 1e39 range -0.5 }", 64, 64, 2}}; // not a number: keeps the default
    for (const auto &c : cases)
    {
        ModuleBench t(create_vco("44100 512 osc"));
        load(t.m, c.block);
        EXPECT_EQ(reading(t, COARSE), c.coarse) << c.block;
        EXPECT_EQ(reading(t, FINE), c.fine) << c.block;
        EXPECT_EQ(reading(t, RANGE), c.range) << c.block;
        for (float v : render(t, 4))
            ASSERT_TRUE(isfinite(v)) << c.block;
    }
}

TEST(Vco, ExtremeOrNonFiniteModulationKeepsEveryWaveFinite)
{
    const float inputs[] = {1e30f, -1e30f, INFINITY, NAN};
    for (int wave = 0; wave <= 4; ++wave)
        for (float input : inputs)
            for (bool per_sample : {false, true})
            {
                ModuleBench t(create_vco("44100 512 osc"));
                t.set(WAVE, MESSAGE_MIDI_INT, (float)wave);
                t.set(FM1, MESSAGE_MIDI_INT, 127.0f);
                t.set(PWM, MESSAGE_MIDI_INT, 127.0f);
                t.set(COARSE, MESSAGE_MIDI_INT, 127.0f);
                t.input(1, std::vector<float>(512, input));
                t.input(3, std::vector<float>(512, input));
                for (int i = 0; i < 5000; ++i)
                {
                    if (per_sample)
                        t.m->tick(t.m);
                    else
                        t.process(1);
                    ASSERT_TRUE(isfinite(t.out[0][0])) << wave << ' ' << input << ' ' << i;
                }
            }
}

TEST(Vco, NonFiniteModulationPlaysAsNone)
{
    ModuleBench plain(create_vco("44100 512 osc"));
    ModuleBench fed(create_vco("44100 512 osc"));
    fed.set(FM1, MESSAGE_MIDI_INT, 64.0f);
    fed.input(1, std::vector<float>(512, NAN));
    EXPECT_EQ(render(fed, 3), render(plain, 3));
}

TEST(Vco, NonFiniteOrHugeFloatMessagesDoNotReachTheIntegers)
{
    ModuleBench t(create_vco("44100 512 osc"));
    t.set(WAVE, MESSAGE_MIDI_FLOAT, 1e30f);
    EXPECT_EQ(reading(t, WAVE), INT_MAX);
    for (int id = COARSE; id <= PWM; ++id)
        t.set(id, MESSAGE_MIDI_FLOAT, NAN);
    EXPECT_EQ(reading(t, WAVE), INT_MAX);
    EXPECT_EQ(reading(t, FREQUENCY), 261);
    EXPECT_EQ(reading(t, PULSE_WIDTH), 45); // 0.2 of the period
    for (float v : render(t, 2))
        ASSERT_TRUE(isfinite(v));
}

TEST(Vco, SawtoothSlopeOfEachForm)
{
    const float period = 44100.0f / 261.62f;
    const struct
    {
        bool per_sample;
        float slope;
    } cases[] = {{true, 1.107f / period}, {false, 1.0f / period}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_vco("44100 512 osc"));
        t.out[0][0] = 0.0f;
        t.set(WAVE, MESSAGE_MIDI_INT, 2.0f);
        std::vector<float> s = c.per_sample ? ticks(t, 2048) : render(t, 4);
        // Between the edges' impulses each sample falls by the slope below the leaked level.
        std::vector<float> fall;
        for (size_t i = 1000; i < s.size(); ++i)
            fall.push_back(0.9995f * s[i - 1] - s[i]);
        std::sort(fall.begin(), fall.end());
        EXPECT_NEAR(fall[fall.size() / 2], c.slope, 1e-5f) << c.per_sample;
    }
}
