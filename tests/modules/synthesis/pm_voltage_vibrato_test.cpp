// The gated vibrato: pass-through, the delayed and faded automatic share, the wheel share from
// the MIDI bus, and the channel it answers for.
#include "modular/midi_bus.h"
#include "modular/setup_messages.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
enum
{
    errorId = 2,
    delayId = 3,
    fadeId = 4,
    rateId = 5,
    wheelDepthId = 6,
    amountId = 7,
    onOffId = 65535,
};

struct Vibrato
{
    explicit Vibrato(const char *text = "1000 512 0 vib") : bench(create_pm_voltage_vibrato(text))
    {
    }
    void set(int id, float value) { bench.set(id, MESSAGE_VALUE, value); }
    // n samples of pitch 0.25; the gate rises at `rise` (never when negative) and stays high.
    std::vector<float> play(int n, int rise)
    {
        std::vector<float> out;
        for (int done = 0; done < n; done += 512)
        {
            const int block = std::min(512, n - done);
            for (int i = 0; i < block; ++i)
            {
                bench.in[0][(size_t)i] = rise >= 0 && done + i >= rise ? 1.0f : 0.0f;
                bench.in[1][(size_t)i] = 0.25f;
            }
            bench.process(block);
            out.insert(out.end(), bench.out[0].begin(), bench.out[0].begin() + block);
        }
        return out;
    }
    ModuleBench bench;
};

bool all_pitch(const std::vector<float> &out)
{
    for (float v : out)
        if (v != 0.25f)
            return false;
    return true;
}
} // namespace

TEST(PmVoltageVibrato, PassesThePitchWhileOffOrWithoutDepth)
{
    Vibrato fresh; // both depths at MIDI 0
    EXPECT_TRUE(all_pitch(fresh.play(2000, 100)));
    Vibrato off;
    off.set(amountId, 0.1f);
    off.set(onOffId, 0.0f);
    EXPECT_TRUE(all_pitch(off.play(2000, 100)));
}

TEST(PmVoltageVibrato, AGateStartsTheAutomaticShareAfterItsDelayAndFade)
{
    // Rate 1 Hz at 1 kHz: a quarter cycle every 250 samples. No delay, no fade: full depth from
    // the gate's next sample on.
    Vibrato v;
    v.set(rateId, 1.0f);
    v.set(amountId, 0.1f);
    const std::vector<float> at_once = v.play(1000, 0);
    EXPECT_NEAR(at_once[249] - 0.25f, 0.1f * sine_polynomial(0.25f), 1e-3f);
    EXPECT_NEAR(at_once[749] - 0.25f, 0.1f * sine_polynomial(0.75f), 1e-3f);

    Vibrato delayed;
    delayed.set(rateId, 1.0f);
    delayed.set(amountId, 0.1f);
    delayed.set(delayId, 0.5f); // 500 samples
    delayed.set(fadeId, 1.5f);  // then 1,500 samples of fade
    const std::vector<float> out = delayed.play(3000, 0);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(out[(size_t)i], 0.25f) << i;
    // Half way through the fade, at phase 0.25: half the depth.
    EXPECT_NEAR(out[1249] - 0.25f, 0.5f * 0.1f * sine_polynomial(0.25f), 2e-3f);
    EXPECT_NEAR(out[2249] - 0.25f, 0.1f * sine_polynomial(0.25f), 1e-3f);
}

TEST(PmVoltageVibrato, TheErrorDetunesTheRateAndMakesAFasterVibratoShallower)
{
    for (unsigned seed : {1u, 7u, 12345u})
    {
        Vibrato v;
        v.set(rateId, 1.0f);
        v.set(amountId, 0.1f);
        v.set(errorId, 0.2f);
        srand(seed);
        const std::vector<float> out = v.play(4000, 0);
        // The period gives the drawn factor f (1 Hz at 1 kHz), the peak the depth (2 - f) x 0.1.
        std::vector<int> rises;
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i - 1] < 0.25f && out[i] >= 0.25f)
                rises.push_back((int)i);
        ASSERT_GE(rises.size(), 3u) << seed;
        const float factor = 1000.0f / (float)(rises[2] - rises[1]);
        EXPECT_GE(factor, 0.79f) << seed;
        EXPECT_LE(factor, 1.21f) << seed;
        // The depth follows from the next block on.
        float peak = 0.0f;
        for (size_t i = 512; i < out.size(); ++i)
            peak = fmaxf(peak, fabsf(out[i] - 0.25f));
        EXPECT_NEAR(peak, (2.0f - factor) * 0.1f * 1.0003f, 0.003f) << seed;
    }
}

TEST(PmVoltageVibrato, TheWheelShareFollowsTheBusChannel)
{
    struct Case
    {
        const char *text;
        int before; // accepts_message(kind 0) before a bus is given
        bool omni;
        int after;
    } cases[] = {{"1000 512 3 vib", 3, false, 3},
                 {"1000 512 0 vib", 1, false, 6},
                 {"1000 512 0 vib", 1, true, 17}};
    for (const Case &c : cases)
    {
        Vibrato v(c.text);
        t_module *m = v.bench.m;
        EXPECT_EQ(m->accepts_message(m, SETUP_MIDI_IN), c.before) << c.text;
        t_midi_bus *bus = midi_bus_new();
        midi_bus_set_channel(bus, 5);
        midi_bus_set_omni(bus, c.omni ? 1 : 0);
        EXPECT_EQ(m->handle_message(m, SETUP_MIDI_IN, bus, 0), 1);
        EXPECT_EQ(m->accepts_message(m, SETUP_MIDI_IN), c.after) << c.text;
        m->handle_message(m, SETUP_MIDI_IN, (t_midi_bus *)nullptr, 0);
        midi_bus_free(bus);
    }

    // The wheel at 127 on the module's channel gives the full wheel depth, gate or no gate.
    Vibrato wheel("1000 512 2 vib");
    t_module *m = wheel.bench.m;
    t_midi_bus *bus = midi_bus_new();
    midi_bus_subscribe(bus, 1);
    t_midi_event event{};
    event.status = 0xB1;
    event.data1 = 1;
    event.data2 = 127;
    midi_bus_dispatch(bus, &event, nullptr);
    m->handle_message(m, SETUP_MIDI_IN, bus, 0);
    wheel.set(rateId, 1.0f);
    wheel.set(wheelDepthId, 0.16666667f);
    const std::vector<float> out = wheel.play(1000, -1);
    EXPECT_NEAR(out[249] - 0.25f, 0.16666667f * sine_polynomial(0.25f), 1e-3f);
    m->handle_message(m, SETUP_MIDI_IN, (t_midi_bus *)nullptr, 0);
    midi_bus_free(bus);
}

TEST(PmVoltageVibrato, ACreationChannelOutsideZeroToSixteenIsHeldToTheNearest)
{
    struct Case
    {
        const char *text;
        int before, after; // accepts_message(kind 0) before and after a bus on channel 6
    } cases[] = {{"1000 512 17 vib", 16, 16},
                 {"1000 512 2000000000 vib", 16, 16},
                 {"1000 512 -1 vib", 1, 6},
                 {"1000 512 -2000000000 vib", 1, 6}};
    for (const Case &c : cases)
    {
        Vibrato v(c.text);
        t_module *m = v.bench.m;
        ASSERT_NE(m, nullptr) << c.text;
        EXPECT_EQ(m->accepts_message(m, SETUP_MIDI_IN), c.before) << c.text;
        t_midi_bus *bus = midi_bus_new();
        midi_bus_set_channel(bus, 5);
        m->handle_message(m, SETUP_MIDI_IN, bus, 0);
        EXPECT_EQ(m->accepts_message(m, SETUP_MIDI_IN), c.after) << c.text;
        m->handle_message(m, SETUP_MIDI_IN, (t_midi_bus *)nullptr, 0);
        midi_bus_free(bus);
    }
}
