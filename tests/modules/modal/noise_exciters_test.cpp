// The noise mallet (a pulse roughened by noise, its messages, the tick's older strike law) and the
// noise damper (press and release strikes shared by the balance, the hold gate, the sustain pedal
// of a fake bus, and a graph reset that drops the bus while the pedal is held).
#include "modular/midi_bus.h"
#include "modular/setup_messages.h"
#include "modules/catalogue/creator_links.h"
#include "modules/modal/creators.h"
#include "tests/modules/synthesis/filter_test_support.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
float state_value(t_module *m, const char *key)
{
    const std::string text = saved_text(m);
    const size_t at = text.find(std::string(" ") + key + " ");
    return at == std::string::npos ? NAN : strtof(text.c_str() + at + 14, nullptr);
}

float peak(const std::vector<float> &v, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to && i < v.size(); ++i)
        p = fmaxf(p, fabsf(v[i]));
    return p;
}

// A noise damper with short force pulses (3490.5 Hz, message 127) and strength 1.
struct Damper
{
    ModuleBench t{create_noise_damper("44100 1024 100 1 d")};
    t_midi_bus *bus = midi_bus_new();
    Damper()
    {
        t.set(1, MESSAGE_MIDI_INT, 127.0f);
        midi_bus_subscribe(bus, 0);
        t.m->handle_message(t.m, SETUP_MIDI_IN, bus, 0);
    }
    ~Damper() { midi_bus_free(bus); }
    void pedal(bool down) { bus->states[0]->damper = down ? 1 : 0; }
    // One block of 256 with the key gate rising to k at sample `from` (from the block's start when
    // 0) and the hold gate h; the output.
    std::vector<float> block(float k, float h, int key_from = 0, int hold_until = 256)
    {
        std::vector<float> key(512, 0.0f), hold(512, 0.0f);
        std::fill(key.begin() + key_from, key.begin() + 256, k);
        std::fill(hold.begin(), hold.begin() + hold_until, h);
        t.input(1, key);
        t.input(2, hold);
        t.process(256);
        return std::vector<float>(t.out[0].begin(), t.out[0].begin() + 256);
    }
};
} // namespace

TEST(NoiseMallet, APulseIsRoughenedWithoutChangingSign)
{
    ModuleBench t(create_noise_mallet("44100 1024 500 1 nm"));
    ASSERT_NE(t.m, nullptr);
    std::vector<float> trig(512, 0.0f);
    std::fill(trig.begin() + 5, trig.end(), 1.0f);
    t.input(1, trig);
    t.process(512);
    EXPECT_LT(peak(t.out[0], 0, 5), 1e-12f);
    EXPECT_GT(peak(t.out[0], 5, 512), 1e-3f);
    for (float v : t.out[0])
        ASSERT_GE(v, 0.0f);
    int rough = 0; // the noise factor makes the pulse jagged, not smooth
    for (size_t i = 7; i + 1 < 512; ++i)
        rough += (t.out[0][i] - t.out[0][i - 1]) * (t.out[0][i + 1] - t.out[0][i]) < 0.0f;
    EXPECT_GT(rough, 50);
}

TEST(NoiseMallet, MessagesSetTheirValuesAndReportThemBack)
{
    const struct
    {
        int id, x;
        const char *key;
        float value;
        int report;
    } cases[] = {{1, 0, "cutoff", 16.0f, 0},        {1, 64, "cutoff", 155.64f, 63},
                 {1, 127, "cutoff", 1461.08f, 126}, {2, 64, "strength", 1.0f, 64},
                 {4, 64, "mod1", 1.0f, 64},         {5, 127, "mod2", 4.8857f, 127}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_noise_mallet("44100 1024 500 1 nm"));
        t.set(c.id, MESSAGE_MIDI_INT, (float)c.x);
        EXPECT_NEAR(state_value(t.m, c.key), c.value, 1e-4f * c.value) << c.id << ' ' << c.x;
        EXPECT_EQ(answer(t, c.id), c.report) << c.id << ' ' << c.x;
    }
    ModuleBench t(create_noise_mallet("44100 1024 500 1 nm"));
    EXPECT_EQ(saved_text(t.m), " cutoff       500\n strength     1\n mod1         0\n"
                               " mod2         0\n");
    RecordingListener listener;
    t.m->listener = &listener; // reported even when not saved
    load_text(t.m, "strength 2 mod3 1");
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(t.get(3).first, 1);
}

TEST(NoiseMallet, TheTickStrikesWithTheOlderLaw)
{
    // The same random factor for both: the tick's pulse is 10 o times the block's.
    ModuleBench block(create_noise_mallet("44100 1024 155.64 1 a"));
    ModuleBench tick(create_noise_mallet("44100 1024 155.64 1 b"));
    block.in[0][0] = tick.in[0][0] = 1.0f;
    srand(11);
    block.process(1);
    srand(11);
    tick.m->tick(tick.m);
    const float o = 6.28318548f * 155.64f / 44100.0f;
    EXPECT_NEAR(tick.out[0][0] / block.out[0][0], 10.0f * o, 1e-2f * o); // o through a fast 2^x
}

TEST(NoiseDamper, TheBalanceSharesTheStrengthAndAReleaseDisarms)
{
    // The press strike with balance 0 has the whole strength: twice what 0.5 (MIDI 64) leaves it.
    Damper whole, half;
    half.t.set(3, MESSAGE_MIDI_INT, 64.0f);
    srand(5);
    const float full = peak(whole.block(1.0f, 0.0f), 0, 256);
    srand(5);
    const float shared = peak(half.block(1.0f, 0.0f), 0, 256);
    EXPECT_NEAR(full / shared, 2.0f, 1e-4f);

    // Balance 0 releases with nothing, yet disarms: a later hold change strikes no more.
    EXPECT_LT(peak(whole.block(0.0f, 0.0f), 100, 256), 1e-9f);
    whole.t.set(3, MESSAGE_MIDI_INT, 127.0f);
    EXPECT_LT(peak(whole.block(0.0f, 1.0f, 0, 128), 0, 256), 1e-9f);
}

TEST(NoiseDamper, ThePedalAndTheHoldGateHoldTheStrikesBack)
{
    const struct
    {
        const char *what;
        bool pedal;
        float hold; // during the press and the key release
        bool press, release;
    } cases[] = {
        {"free", false, 0.0f, true, true},
        {"pedal down", true, 0.0f, false, false},
        {"hold gate up", false, 1.0f, false, false},
    };
    for (const auto &c : cases)
    {
        Damper d;
        d.t.set(3, MESSAGE_MIDI_INT, 64.0f);
        d.pedal(c.pedal);
        d.block(0.0f, c.hold);
        EXPECT_EQ(peak(d.block(1.0f, c.hold, 10), 0, 256) > 1e-9f, c.press) << c.what;
        EXPECT_EQ(peak(d.block(0.0f, c.hold), 0, 256) > 1e-9f, c.release) << c.what;
        // Still armed: once the pedal is up, the hold gate's fall with the key up strikes.
        d.pedal(false);
        const bool armed = c.pedal || c.hold > 0.0f;
        EXPECT_EQ(peak(d.block(0.0f, 1.0f, 0, 128), 128, 256) > 1e-9f, armed) << c.what;
    }
}

TEST(NoiseDamper, StrengthMessagesAreDecibelsAndAResetForgetsTheBus)
{
    const struct
    {
        int x;
        float strength;
        int report;
    } cases[] = {{0, 0.0316228f, 0}, {127, 1.93169f, 127}};
    Damper d;
    for (const auto &c : cases)
    {
        d.t.set(2, MESSAGE_MIDI_INT, (float)c.x);
        EXPECT_NEAR(state_value(d.t.m, "strength"), c.strength, 1e-5f) << c.x;
        EXPECT_EQ(answer(d.t, 2), c.report) << c.x;
    }
    d.t.set(3, MESSAGE_MIDI_INT, 127.0f);
    EXPECT_EQ(saved_text(d.t.m), " cutoff       3490.53\n strength     1.93169\n balance      1\n");
    EXPECT_EQ(d.t.m->accepts_message(d.t.m, SETUP_MIDI_IN), 1);
    d.t.m->reset(d.t.m);
    EXPECT_EQ(d.t.m->accepts_message(d.t.m, SETUP_MIDI_IN), 17);
    EXPECT_EQ(d.t.m->accepts_message(d.t.m, SETUP_AUDIO_IN), 0);
}

TEST(NoiseDamper, AfterAGraphResetThePedalHeldOnItsChannelStillHoldsThePressBack)
{
    t_midi_bus *bus = midi_bus_new();
    midi_bus_set_omni(bus, 1);
    t_module *damper = nullptr, *gate = nullptr;
    TestSynth g(
        [&](TestSynth &s)
        {
            gate = s.addType("gate", "test_node", node_args(0, 1, 0.0f).c_str());
            damper = s.add("dut", findLinkedCreator("noise_damper"), true, "100 1 ");
            s.connect("gate", 1, "dut", 1, false);
            return true;
        });
    ASSERT_TRUE(g.setup(nullptr, nullptr, nullptr, nullptr, 44100, bus, nullptr, 4, 1));
    ASSERT_NE(damper, nullptr);
    ASSERT_NE(bus->states[MIDI_BUS_OMNI], nullptr);
    bus->states[MIDI_BUS_OMNI]->damper = 1;
    g.render(bus, nullptr, 512, nullptr);
    g.reset();
    EXPECT_EQ(damper->accepts_message(damper, SETUP_MIDI_IN), 17);
    send_plain_value(gate, 1, 1.0f);
    g.render(bus, nullptr, 512, nullptr);
    std::vector<float> out(module_output(damper, 1), module_output(damper, 1) + 512);
    EXPECT_LT(peak(out, 0, 512), 1e-9f);

    // The pedal lifted, the next press strikes.
    bus->states[MIDI_BUS_OMNI]->damper = 0;
    send_plain_value(gate, 1, 0.0f);
    g.render(bus, nullptr, 512, nullptr);
    send_plain_value(gate, 1, 1.0f);
    g.render(bus, nullptr, 512, nullptr);
    out.assign(module_output(damper, 1), module_output(damper, 1) + 512);
    EXPECT_GT(peak(out, 0, 512), 1e-6f);
    g.teardown();
    midi_bus_free(bus);
}
