/*
 * Checks the glide module against a one-pole smoother whose output moves by k times the remaining
 * distance at each sample, k being 2 pi / (glide time x sample rate) and at most 1. A fixture
 * creates the module from a text line; settings then go in as messages or state text, and results
 * come back as output samples, readings and saved text. Input stays in the bench between calls to
 * process, so a test rewrites only the port that changes. Where a test asks whether the module
 * glides, the first sample after a step tells: it shows either a move of k or the bare input.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Input ports count from 1, as input() takes them; code that writes into `in` directly has to
// subtract 1.
enum
{
    TRIG = 1,
    PITCH = 2,
    LEGATO_GATE = 3
};

// GLIDE and TIME set the same glide time, GLIDE on the 0 to 127 scale and TIME in seconds.
enum
{
    ON_OFF = 1,
    GLIDE = 2,
    CONSTANT_TIME = 3,
    LEGATO = 4,
    TIME = 5
};

struct Portamento : ModuleBench
{
    explicit Portamento(const char *text = "44100 512 0.01 p")
        : ModuleBench(create_portamento(text))
    {
    }
    float at(int i) const { return out[0][(size_t)i]; }
    int reading(int id) { return get(id).second.value.i; }
    void fill(int port, float value) { input(port, std::vector<float>(512, value)); }
    // The text must hold the closing brace that ends a state block; save_state does not write one.
    void load(const std::string &text)
    {
        std::istringstream stream(text);
        m->load_state(m, stream);
    }
    // Samples of a block of constant input until the output has covered 1 - 1/e of the way
    // from `from` to `to`.
    int time_constant(float from, float to)
    {
        fill(PITCH, to);
        // For 0 to 1 the mark is 0.632, for 4 to 0 it is 1.47. The comparison below works both
        // ways: a rising output stops at the first sample at or above the mark, a falling one at
        // the first sample below it. After 2,048 samples without a hit the result is -1.
        const float mark = from + (to - from) * (1.0f - expf(-1.0f));
        int samples = 0;
        for (int block = 0; block < 4; ++block)
        {
            process(512);
            for (int i = 0; i < 512; ++i, ++samples)
                if ((to > from) == (at(i) >= mark))
                    return samples;
        }
        return -1;
    }
};

const float k = 6.2831855f / (0.01f * 44100.0f); // 0.014248
} // namespace

TEST(Portamento, CoefficientsOfTheGlideTime)
{
    EXPECT_NEAR(k, 0.014248f, 1e-6f);
    EXPECT_NEAR(k - 1.0f, -0.985752f, 1e-6f);
    // From zero and with input 1, the first output is k and the second adds k of the remaining 1 -
    // k. The second row shows that a rate change recomputes k. In the last row 0.00012 s is 5.3
    // samples, less than 2 pi, so the quotient of 1.19 is held at 1 and the input comes through at
    // once.
    const struct
    {
        const char *text;
        int rate; // set after creation, 0 to keep the creation's
        float first, second;
    } cases[] = {
        {"44100 512 0.01 p", 0, k, k + (1.0f - k) * k},
        {"22050 512 0.01 p", 44100, k, k + (1.0f - k) * k},
        {"44100 512 0.02 p", 0, k / 2.0f, k / 2.0f + (1.0f - k / 2.0f) * k / 2.0f},
        {"44100 512 0.00012 p", 0, 1.0f, 1.0f}, // below 2 pi / rate: no smoothing
    };
    for (const auto &c : cases)
    {
        Portamento t(c.text);
        ASSERT_NE(t.m, nullptr);
        EXPECT_STREQ(t.m->type_name, "portamento");
        if (c.rate != 0)
            t.m->set_sample_rate(t.m, c.rate);
        t.set(ON_OFF, MESSAGE_MIDI_INT, 1.0f);
        t.fill(PITCH, 1.0f);
        t.process(2);
        EXPECT_NEAR(t.at(0), c.first, 1e-6f) << c.text;
        EXPECT_NEAR(t.at(1), c.second, 1e-6f) << c.text;
    }
}

TEST(Portamento, SwitchedOffItPassesTheInputUntilTheTrigRises)
{
    Portamento t;
    EXPECT_EQ(t.reading(ON_OFF), 0);
    t.fill(PITCH, 2.0f);
    t.process(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(t.at(i), 2.0f) << i;
    // 0.1 is the lowest trig level that counts as high; 0.0999 further down is already low.
    t.fill(TRIG, 0.1f);
    t.fill(PITCH, 3.0f);
    t.process(2);
    // While switched off the filter memory keeps following the input, so the glide starts at 2 and
    // covers k of the distance of 1. A stale memory of 0 would give 3k here.
    EXPECT_NEAR(t.at(0), 2.0f + k, 1e-5f) << "glides from where the input stood";
    t.fill(TRIG, 0.0999f);
    t.process(1);
    EXPECT_EQ(t.at(0), 3.0f);

    t.fill(PITCH, 1.0f); // the tick follows the same switch
    // A tick handles a single sample, the one at index 0 of each port.
    t.m->tick(t.m);
    EXPECT_EQ(t.at(0), 1.0f);
    t.fill(TRIG, 1.0f);
    t.fill(PITCH, 2.0f);
    t.m->tick(t.m);
    EXPECT_NEAR(t.at(0), 1.0f + k, 1e-5f);
}

TEST(Portamento, MessagesAndTheirReadings)
{
    Portamento t;
    EXPECT_EQ(t.reading(CONSTANT_TIME), 1);
    EXPECT_EQ(t.reading(LEGATO), 0);
    // The scale is e^(0.08 x value) milliseconds: 100 gives e^8 = 2,981 ms and 0 gives 1 ms.
    t.set(GLIDE, MESSAGE_MIDI_INT, 100.0f);
    EXPECT_EQ(t.reading(GLIDE), 100);
    const auto time = t.get(TIME);
    EXPECT_EQ(time.first, 0);
    EXPECT_EQ(time.second.kind, MESSAGE_VALUE);
    EXPECT_NEAR(time.second.value.f, 2.98096f, 1e-4f) << "e^8 ms";
    t.set(GLIDE, MESSAGE_MIDI_FLOAT, 0.0f);
    EXPECT_FLOAT_EQ(t.get(TIME).second.value.f, 0.001f);
    t.set(TIME, MESSAGE_MIDI_INT, 50.0f);
    EXPECT_FLOAT_EQ(t.get(TIME).second.value.f, 0.001f) << "id 5 takes plain values only";
    t.set(GLIDE, MESSAGE_TEXT, 100.0f);
    EXPECT_FLOAT_EQ(t.get(TIME).second.value.f, 0.001f) << "other kinds change nothing";
    t.set(ON_OFF, MESSAGE_MIDI_FLOAT, 1.7f);
    EXPECT_EQ(t.reading(ON_OFF), 1);
    t.set(CONSTANT_TIME, MESSAGE_MIDI_INT, 0.0f);
    t.set(LEGATO, MESSAGE_MIDI_INT, 5.0f);
    EXPECT_EQ(t.reading(CONSTANT_TIME), 0);
    EXPECT_EQ(t.reading(LEGATO), 1);
    // A first member of 1 means the id has no reading; the known ids return 0.
    EXPECT_EQ(t.get(6).first, 1);
    EXPECT_EQ(t.get(0).first, 1);

    // The glide reading saturates into the scale, whatever time a plain value set.
    const struct
    {
        float seconds;
        // 0.1 s is 100 ms, and ln(100) / 0.08 = 57.6 rounds to 58. For 30 s the formula gives
        // 128.9, which is held at 127. Zero, negative times and NaN have no usable logarithm and
        // must read 0.
        int reading;
    } readings[] = {{0.001f, 0}, {0.1f, 58}, {30.0f, 127}, {1e30f, 127},
                    {0.0f, 0},   {-1.0f, 0}, {NAN, 0},     {-INFINITY, 0}};
    for (const auto &r : readings)
    {
        t.set(TIME, MESSAGE_VALUE, r.seconds);
        EXPECT_EQ(t.reading(GLIDE), r.reading) << r.seconds;
    }
}

// The glide time grows with the root of the interval, whichever way the pitch goes.
TEST(Portamento, AProportionalJumpOfFourTakesTwiceTheTimeOfAJumpOfOne)
{
    // About 70.2 samples. The coefficient has to stay fixed for the whole jump: if it were taken
    // anew from the remaining distance, a jump of 1 would reach the mark after about 0.79 tau, or
    // 55 samples.
    const float tau = 0.01f * 44100.0f / 6.2831855f; // samples, for a jump of 1
    const struct
    {
        float from, to;
        float samples;
    } cases[] = {{0.0f, 1.0f, tau},
                 {0.0f, 4.0f, 2.0f * tau},
                 {4.0f, 0.0f, 2.0f * tau},
                 {1.0f, 0.0f, tau},
                 {2.0f, -2.0f, 2.0f * tau}};
    for (const auto &c : cases)
    {
        Portamento t;
        t.set(ON_OFF, MESSAGE_MIDI_INT, 1.0f);
        t.set(CONSTANT_TIME, MESSAGE_MIDI_INT, 0.0f);
        if (c.from != 0.0f)
        {
            t.fill(PITCH, c.from);
            // 30,720 samples are more than 200 time constants even for the slower jump to 4, so
            // the start value has settled before the measurement.
            for (int block = 0; block < 60; ++block)
                t.process(512);
            ASSERT_NEAR(t.at(511), c.from, 1e-4f); // float steps stall just short
        }
        const int samples = t.time_constant(c.from, c.to);
        // The count starts at 0 and the first sample has already moved, so the discrete filter
        // hits the mark at sample 69 where tau is 70.2; the tolerance covers this.
        EXPECT_NEAR((float)samples, c.samples, 2.0f) << c.from << " to " << c.to;
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(isfinite(t.at(i))) << c.from << " to " << c.to;
    }
    // At constant time every jump takes the same.
    Portamento constant;
    constant.set(ON_OFF, MESSAGE_MIDI_INT, 1.0f);
    EXPECT_NEAR((float)constant.time_constant(0.0f, 4.0f), tau, 2.0f);
}

// Legato: input 3 high for 10 samples, low for `low` samples, the pitch stepping from 0 to 1 on
// the last of them.
TEST(Portamento, LegatoGlidesOnlyWithinTheLimitsAfterTheGateFell)
{
    const struct
    {
        // `low` counts the low samples including the one that carries the step. The glide is
        // allowed below 150 of them when the module is switched on at constant time, and below 100
        // in the other combinations tested at their limit.
        int on_off, prop_cst, low;
        bool glides;
    } cases[] = {
        {1, 1, 149, true}, {1, 1, 150, false}, {1, 0, 99, true}, {1, 0, 100, false},
        {0, 1, 99, true},  {0, 1, 100, false}, {0, 0, 1, true},  {1, 1, 1, true},
        {1, 1, 0, true}, // the step arrives while the gate is high
    };
    for (const auto &c : cases)
    {
        Portamento t;
        t.set(ON_OFF, MESSAGE_MIDI_INT, (float)c.on_off);
        t.set(CONSTANT_TIME, MESSAGE_MIDI_INT, (float)c.prop_cst);
        t.set(LEGATO, MESSAGE_MIDI_INT, 1.0f);
        t.fill(TRIG, 1.0f); // lets the glide run while switched off
        // With `low` at 0 one extra sample is still needed to carry the step, and the gate stays
        // high through it.
        const int n = 10 + (c.low > 0 ? c.low : 1);
        for (int i = 0; i < n; ++i)
        {
            t.in[LEGATO_GATE - 1][(size_t)i] = i < 10 || c.low == 0 ? 1.0f : 0.0f;
            t.in[PITCH - 1][(size_t)i] = i == n - 1 ? 1.0f : 0.0f;
        }
        t.process(n);
        if (c.glides)
            EXPECT_NEAR(t.at(n - 1), k, 1e-6f) << c.on_off << " " << c.prop_cst << " " << c.low;
        else
            EXPECT_EQ(t.at(n - 1), 1.0f) << c.on_off << " " << c.prop_cst << " " << c.low;
    }
    // Until input 3 has been high, a legato module does not glide.
    Portamento fresh;
    fresh.set(ON_OFF, MESSAGE_MIDI_INT, 1.0f);
    fresh.set(LEGATO, MESSAGE_MIDI_INT, 1.0f);
    fresh.fill(PITCH, 1.0f);
    fresh.process(4);
    EXPECT_EQ(fresh.at(0), 1.0f);
}

// A time of 0.0001 s or less, or one that is no number, leaves no smoothing to do: the filter
// passes the input rather than diverging on a negative time.
TEST(Portamento, AGlideTimeAtOrBelowTheShortestOrNotANumberPassesTheInput)
{
    const struct
    {
        const char *how;
        int kind;
        float seconds;
        // When set, the time arrives through load_state, and `kind` and `seconds` are not used.
        const char *state;
    } cases[] = {
        {"plain -1", MESSAGE_VALUE, -1.0f, nullptr},
        {"plain 0", MESSAGE_VALUE, 0.0f, nullptr},
        {"plain 0.0001", MESSAGE_VALUE, 0.0001f, nullptr},
        {"plain nan", MESSAGE_VALUE, NAN, nullptr},
        {"plain inf", MESSAGE_VALUE, INFINITY, nullptr},
        {"state -2", 0, 0.0f, " time -2\n on_off 1\n prop_cst 0\n legato 0\n}\n"},
        {"state nan", 0, 0.0f, " time nan\n on_off 1\n prop_cst 1\n legato 0\n}\n"},
    };
    for (const auto &c : cases)
    {
        // 0.0001 s is 8.8 samples here, which gives a coefficient of 0.71. Passing the input
        // therefore shows the rule for the shortest time and not just the limit of 1 on the
        // coefficient.
        Portamento t("88200 512 0.01 p"); // at this rate 0.0001 s would still smooth
        t.set(ON_OFF, MESSAGE_MIDI_INT, 1.0f);
        t.set(CONSTANT_TIME, MESSAGE_MIDI_INT, 0.0f);
        if (c.state != nullptr)
            t.load(c.state);
        else
            t.set(TIME, c.kind, c.seconds);
        t.fill(TRIG, 1.0f);
        for (int block = 0; block < 8; ++block)
        {
            for (int i = 0; i < 512; ++i)
                t.in[PITCH - 1][(size_t)i] = (float)((block * 512 + i) % 37) - 18.0f;
            t.process(512);
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(t.at(i), t.in[PITCH - 1][(size_t)i]) << c.how << " at " << i;
        }
    }
}

TEST(Portamento, StateTextRoundTripsAndAShortBlockLoadsAtConstantTimeWithoutLegato)
{
    Portamento a;
    a.set(ON_OFF, MESSAGE_MIDI_INT, 1.0f);
    a.set(TIME, MESSAGE_VALUE, 0.25f);
    a.set(CONSTANT_TIME, MESSAGE_MIDI_INT, 0.0f);
    a.set(LEGATO, MESSAGE_MIDI_INT, 1.0f);
    std::ostringstream saved;
    a.m->save_state(a.m, saved, "  ");
    EXPECT_EQ(saved.str(), "   time       0.25\n   on_off     1\n   prop_cst   0\n"
                           "   legato     1\n");

    Portamento b;
    RecordingListener listener;
    attach_listener(b.m, &listener);
    b.load(saved.str() + "}\n");
    // The loaded time is announced under GLIDE, not under TIME.
    EXPECT_EQ(listener.ids(), (std::vector<int>{GLIDE, ON_OFF, CONSTANT_TIME, LEGATO}));
    std::ostringstream again;
    b.m->save_state(b.m, again, "  ");
    EXPECT_EQ(again.str(), saved.str());

    // A block of one to three lines sets constant time and no legato, and unknown names count as
    // lines. An empty block changes neither. Both settings start at the opposite values, so that a
    // reset shows.
    const struct
    {
        const char *block;
        int prop_cst, legato;
    } cases[] = {
        {" time 0.05\n on_off 1\n}\n", 1, 0},
        {" time 0.05\n}\n", 1, 0},
        {" time 0.05\n on_off 1\n other 3\n}\n", 1, 0},
        {" time 0.05\n on_off 1\n other 3\n more 4\n}\n", 0, 1}, // four lines: kept
        {"}\n", 0, 1},
    };
    for (const auto &c : cases)
    {
        Portamento t;
        t.set(CONSTANT_TIME, MESSAGE_MIDI_INT, 0.0f);
        t.set(LEGATO, MESSAGE_MIDI_INT, 1.0f);
        t.load(c.block);
        EXPECT_EQ(t.reading(CONSTANT_TIME), c.prop_cst) << c.block;
        EXPECT_EQ(t.reading(LEGATO), c.legato) << c.block;
    }
}

TEST(Portamento, LoadingAndResetStartTheGlideFromZero)
{
    for (int how = 0; how < 2; ++how)
    {
        Portamento t;
        t.set(ON_OFF, MESSAGE_MIDI_INT, 1.0f);
        t.fill(PITCH, 1.0f);
        t.process(512);
        // Proves that there is something to clear: after 512 samples the output is near 0.999, and
        // without clearing the next sample would stay there instead of falling to k.
        ASSERT_GT(t.at(511), 0.9f);
        if (how == 0)
            t.m->reset(t.m);
        else
            t.load(" time 0.01\n on_off 1\n}\n");
        t.process(1);
        EXPECT_NEAR(t.at(0), k, 1e-6f) << (how == 0 ? "reset" : "load");
    }
}
