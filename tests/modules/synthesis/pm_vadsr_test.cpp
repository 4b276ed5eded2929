// The voice envelope: creation texts, segment shapes of both curves, the gate thresholds,
// retrigger fade and legato, the loop and free-run modes, switching off, modulation and the idle
// query.
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>

namespace
{

// Renders the gate samples in blocks of at most 512, with the modulation input held at `mod`.
std::vector<float> play(ModuleBench &b, const std::vector<float> &gate, float mod = 0.5f)
{
    std::vector<float> out;
    for (size_t done = 0; done < gate.size(); done += 512)
    {
        const size_t n = std::min<size_t>(512, gate.size() - done);
        std::copy(gate.begin() + (long)done, gate.begin() + (long)(done + n), b.in[0].begin());
        std::fill(b.in[1].begin(), b.in[1].end(), mod);
        b.process((int)n);
        out.insert(out.end(), b.out[0].begin(), b.out[0].begin() + (long)n);
    }
    return out;
}

// `high` samples of gate 1, then `low` samples of 0.
std::vector<float> gate(int high, int low = 0)
{
    std::vector<float> g((size_t)(high + low), 0.0f);
    std::fill(g.begin(), g.begin() + high, 1.0f);
    return g;
}

float plain(t_module *m, int id)
{
    t_message reply{};
    EXPECT_EQ(module_query_parameter(m, id, &reply), 0) << id;
    return reply.value.f;
}

int idle_answer(t_module *m)
{
    return m->accepts_message(m, SETUP_CAN_STOP_VOICE);
}

// 10-sample attack, 20-sample decay to 0.5 at 1 kHz.
const char *const shortEnvelope = "1000 64 0.01 0.02 0.5 0.1 0 e";

} // namespace

TEST(PmVadsr, CreationTextsWithAndWithoutThePassThroughFlag)
{
    struct Case
    {
        const char *text;
        const char *name;
        bool passes; // switched off, the gate reaches the output
    } cases[] = {{"1000 64 0.01 0.02 0.5 0.1 0 e", "e", false},
                 {"1000 64 0.01 0.02 0.5 0.1 -3 e", "e", false},
                 {"1000 64 0.01 0.02 0.5 0.1 1 e", "e", true},
                 {"44100 1024 0.1 0.1 1 0.1  env1", "env1", false}, // the catalogue's defaults
                 {"44100 1024 0.1 0.1 1 0.1 2 env1 more", "env1", true}};
    for (const Case &c : cases)
    {
        ModuleBench b(create_pm_vadsr(c.text));
        ASSERT_NE(b.m, nullptr) << c.text;
        EXPECT_STREQ(b.m->name, c.name) << c.text;
        EXPECT_STREQ(b.m->type_name, "pm_vadsr");
        EXPECT_EQ(b.m->num_inputs, 2);
        EXPECT_EQ(b.m->num_outputs, 1);
        b.set(65535, MESSAGE_MIDI_INT, 0);
        const std::vector<float> out = play(b, std::vector<float>(8, 0.75f));
        EXPECT_EQ(out[7], c.passes ? 0.75f : 0.0f) << c.text;
    }
    for (const char *text : {"", "1000 64 0.01 0.02 0.5 0.1", "1000 64 0.01 0.02 0.5 0.1 x e",
                             "1000 64 0.01 0.02 0.5 0.1 1.5 e", "1000 64 0.01 short",
                             "nan 64 0.01 0.02 0.5 0.1 0 e", "1000 64 0.01 0.02 inf 0.1 0 e"})
        EXPECT_EQ(create_pm_vadsr(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_pm_vadsr(nullptr), nullptr);
}

TEST(PmVadsr, FreshModuleReportsItsCreationValuesAndDefaults)
{
    ModuleBench b(create_pm_vadsr("48000 512 0.25 0.5 0.75 2 0 env"));
    const struct
    {
        int id;
        float value;
    } expected[] = {{1, 0.25f}, {2, 0.5f}, {3, 0.75f}, {4, 2.0f},  {6, 1000.0f}, {7, 0.0f},
                    {8, 0.0f},  {5, 1.0f}, {15, 0.0f}, {16, 0.0f}, {17, 0.0f},   {65535, 1.0f}};
    for (const auto &e : expected)
        EXPECT_FLOAT_EQ(plain(b.m, e.id), e.value) << e.id;
    // Registered in this order, so the state text lists them so.
    std::vector<int> order;
    for (t_param_node *node = b.m->params->first; node != nullptr; node = node->next)
        order.push_back(node->parameter->getIndex());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 5, 15, 16, 17, 65535}));
}

TEST(PmVadsr, HeldGateTracesAttackDecayAndSustainOnBothCurves)
{
    ModuleBench exponential(create_pm_vadsr(shortEnvelope));
    const std::vector<float> e = play(exponential, gate(40));
    EXPECT_EQ(e[0], 0.0f); // the rising sample starts the attack
    const float attack[] = {0.36002f, 0.59438f, 0.74692f};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(e[(size_t)k + 1], attack[k], 2e-5f) << k;
    EXPECT_NEAR(e[9], 1.00975f, 2e-5f);
    EXPECT_NEAR(e[10], 1.01731f, 2e-5f); // past the peak before the snap
    EXPECT_EQ(e[11], 1.0f);              // the snap, as the decay starts
    EXPECT_NEAR(e[12], 0.90999f, 2e-5f);
    EXPECT_NEAR(e[13], 0.8357f, 2e-5f);
    EXPECT_NEAR(e[31], 0.49543f, 2e-5f); // below the sustain before the snap
    EXPECT_EQ(e[32], 0.5f);
    EXPECT_LT(e[39], 0.5f); // the sustain falls towards 0 over 1000 s
    EXPECT_GT(e[39], 0.4999f);

    ModuleBench linear(create_pm_vadsr(shortEnvelope));
    linear.set(5, MESSAGE_MIDI_INT, 0);
    const std::vector<float> l = play(linear, gate(40));
    for (int k = 0; k <= 10; ++k)
        EXPECT_NEAR(l[(size_t)k], 0.1f * (float)k, 1e-6f) << k;
    EXPECT_NEAR(l[11], 1.0f, 1e-6f);
    for (int k = 1; k <= 20; ++k)
        EXPECT_NEAR(l[(size_t)k + 11], 1.0f - 0.025f * (float)k, 1e-6f) << k;
    EXPECT_NEAR(l[32], 0.5f, 1e-6f);
    EXPECT_NEAR(l[33], l[32] - 0.5f / 1e6f, 1e-7f); // 0.5 over 1000 s at 1 kHz
}

TEST(PmVadsr, SampleRateSetsTheLengthOfTheNextSegments)
{
    ModuleBench b(create_pm_vadsr(shortEnvelope));
    b.set(5, MESSAGE_MIDI_INT, 0);
    b.m->set_sample_rate(b.m, 2000); // the 10 ms attack now takes 20 samples
    const std::vector<float> out = play(b, gate(30));
    EXPECT_NEAR(out[10], 0.5f, 1e-6f);
    EXPECT_NEAR(out[20], 1.0f, 1e-6f);
    EXPECT_NEAR(out[22], 1.0f - 0.5f / 40.0f, 1e-6f);
}

TEST(PmVadsr, GateOfExactlyPointOneNeitherStartsNorEndsANote)
{
    ModuleBench idle(create_pm_vadsr(shortEnvelope));
    const std::vector<float> none = play(idle, std::vector<float>(64, 0.1f));
    EXPECT_EQ(*std::max_element(none.begin(), none.end()), 0.0f);

    ModuleBench held(create_pm_vadsr(shortEnvelope));
    std::vector<float> g = gate(40);
    g.resize(200, 0.1f); // from the sustain on, 0.1 still holds the note
    const std::vector<float> out = play(held, g);
    EXPECT_GT(out[199], 0.499f);                  // the sustain's slow fall, no release
    EXPECT_GT(play(held, gate(0, 1))[0], 0.499f); // the release starts on this sample
    EXPECT_LT(play(held, gate(0, 1))[0], 0.49f);
}

TEST(PmVadsr, RetriggerDuringReleaseFadesOverOneMillisecondUnlessLegato)
{
    // Attack and decay of 0.005 s to a sustain of 0.3, release of 1 s, at 44.1 kHz.
    struct Case
    {
        int curve; // lin_exp
        int legato;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const Case &c : cases)
    {
        ModuleBench b(create_pm_vadsr("44100 512 0.005 0.005 0.3 1 0 e"));
        b.set(5, MESSAGE_MIDI_INT, (float)c.curve);
        b.set(15, MESSAGE_MIDI_INT, (float)c.legato);
        play(b, gate(1000));
        std::vector<float> g = gate(0, 100); // legato still sees the gate for 44 samples
        g.resize(300, 1.0f);
        const std::vector<float> out = play(b, g);
        const float level = out[99];
        EXPECT_NEAR(level, 0.3f, 0.005f) << c.curve;
        if (c.legato != 0)
        {
            EXPECT_GT(out[101], level) << "the attack starts from the level, curve " << c.curve;
            continue;
        }
        EXPECT_EQ(out[100], level) << c.curve; // the fade starts on the new gate's sample
        EXPECT_LT(out[120], level * 0.6f) << c.curve;
        EXPECT_NEAR(out[144], 0.0f, 0.002f) << c.curve; // 44 steps
        EXPECT_NEAR(out[145], 0.0f, 1e-6f) << c.curve;  // done: the attack starts from 0
        EXPECT_GT(out[146], 0.0f) << c.curve;
        if (c.curve == 0)
        {
            EXPECT_GT(out[143], 0.0f); // a linear fade lands after exactly 44 steps
        }
    }

    ModuleBench slow(create_pm_vadsr("800 64 0.005 0.005 0.3 1 0 e")); // a fade of no samples
    slow.set(5, MESSAGE_MIDI_INT, 0);
    play(slow, gate(20));
    const std::vector<float> out = play(slow, {0.0f, 1.0f});
    EXPECT_GT(out[0], 0.29f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST(PmVadsr, LegatoBridgesGapsShorterThanFortyFiveSamples)
{
    // Linear, 44.1 kHz: sustain 0.5 after 441 + 441 samples; release 0.1 s. A gap that ends the
    // note releases, and the gate back retriggers from that level, with no fade.
    for (int gap : {20, 44, 45, 60})
    {
        ModuleBench b(create_pm_vadsr("44100 512 0.01 0.01 0.5 0.1 0 e"));
        b.set(5, MESSAGE_MIDI_INT, 0);
        b.set(15, MESSAGE_MIDI_INT, 1);
        play(b, gate(1000));
        std::vector<float> g = gate(0, gap);
        g.resize((size_t)gap + 50, 1.0f);
        const std::vector<float> out = play(b, g);
        if (gap < 45)
        {
            EXPECT_LE(*std::max_element(out.begin(), out.end()), 0.5f) << gap; // still sustained
        }
        else
        {
            EXPECT_GT(out.back(), 0.55f) << gap; // a new attack
        }
        if (gap == 60)
        {
            EXPECT_LT(out[59], 0.499f); // released from the gap's 45th sample
        }
    }
}

TEST(PmVadsr, LoopAndFreeRunModesFollowTheStageTable)
{
    // Linear segments of 10 samples at 1 kHz, sustain 0.5, the gate held for `held` of 200
    // samples. Peaks count the rises to 1.0; zeroed: the level reached 0 while the gate was held;
    // late: the highest level of the last 40 samples (1 still cycling, 0.5 sustained, 0 ended).
    struct Case
    {
        int loop, free_run, held;
        int peaks;
        bool zeroed;
        float late;
    } cases[] = {
        {0, 0, 200, 1, false, 0.5f}, // attack, decay, sustain
        {0, 0, 5, 0, false, 0.0f},   // released during the attack
        {1, 0, 200, 9, false, 1.0f}, // attack and decay alternate, 22 samples a round
        {1, 0, 50, 2, false, 0.0f},
        {1, 1, 50, 9, false, 1.0f}, // and go on after the gate fell
        {2, 0, 200, 6, true, 1.0f}, // attack, decay, release: 33 samples a round
        {2, 1, 50, 6, true, 1.0f},  // going on after the gate fell
        {0, 1, 200, 1, true, 0.0f}, // released at the end of the decay, then 0 while held
        {0, 1, 5, 1, false, 0.0f},  // the attack finishes after the gate fell
        {3, 0, 15, 2, false, 0.0f}, // gate off in the decay: up to the peak, then release
        {3, 0, 200, 1, false, 0.5f},
        {3, 1, 15, 9, false, 1.0f}, // attack and release alternate after the gate fell
    };
    for (const Case &c : cases)
    {
        ModuleBench b(create_pm_vadsr("1000 64 0.01 0.01 0.5 0.01 0 e"));
        b.set(5, MESSAGE_MIDI_INT, 0);
        b.set(17, MESSAGE_MIDI_INT, (float)c.loop);
        b.set(16, MESSAGE_MIDI_INT, (float)c.free_run);
        const std::vector<float> out = play(b, gate(c.held, 200 - c.held));
        int peaks = 0;
        bool zeroed = false;
        for (size_t i = 1; i < out.size(); ++i)
        {
            peaks += out[i - 1] < 0.99f && out[i] >= 0.99f ? 1 : 0;
            zeroed = zeroed || ((int)i < c.held && i > 5 && out[i] < 1e-6f);
        }
        const std::string label = "loop " + std::to_string(c.loop) + " free_run " +
                                  std::to_string(c.free_run) + " held " + std::to_string(c.held);
        EXPECT_EQ(peaks, c.peaks) << label;
        EXPECT_EQ(zeroed, c.zeroed) << label;
        EXPECT_NEAR(*std::max_element(out.begin() + 160, out.end()), c.late, 0.01f) << label;
    }
}

TEST(PmVadsr, FreeRunStagesFallBackWhenBothModesAreSwitchedOff)
{
    ModuleBench b(create_pm_vadsr(shortEnvelope));
    b.set(5, MESSAGE_MIDI_INT, 0);
    b.set(16, MESSAGE_MIDI_INT, 1);
    play(b, gate(1, 4)); // the gate fell during the attack: a free-running attack
    b.set(16, MESSAGE_MIDI_INT, 0);
    const std::vector<float> out = play(b, gate(0, 3)); // the attack again, cut by the gate
    EXPECT_LT(out[0], 0.5f);
    EXPECT_LT(out[2], out[0]); // released instead of running on
}

TEST(PmVadsr, ModulationScalesThePeakAndTheAttackTime)
{
    ModuleBench peak(create_pm_vadsr(shortEnvelope));
    peak.set(5, MESSAGE_MIDI_INT, 0);
    peak.set(7, MESSAGE_VALUE, 1.0f);
    const std::vector<float> high = play(peak, gate(40), 1.5f);
    EXPECT_NEAR(high[10], 2.0f, 1e-5f);
    EXPECT_NEAR(high[31], 1.0f, 1e-5f); // 2 x sustain

    ModuleBench fast(create_pm_vadsr(shortEnvelope));
    fast.set(5, MESSAGE_MIDI_INT, 0);
    fast.set(8, MESSAGE_VALUE, 1.0f);
    const std::vector<float> quick = play(fast, gate(40), 1.5f);
    EXPECT_NEAR(quick[5], 1.0f, 1e-5f); // half the attack time
    EXPECT_NEAR(quick[6], 1.0f, 1e-5f);
    EXPECT_NEAR(quick[7], 0.975f, 1e-5f);
}

TEST(PmVadsr, SwitchedOffOutputsZerosOnceOrTheGate)
{
    ModuleBench b(create_pm_vadsr(shortEnvelope));
    play(b, gate(20));
    b.set(65535, MESSAGE_MIDI_INT, 0);
    EXPECT_EQ(play(b, gate(32)), std::vector<float>(32, 0.0f));
    EXPECT_EQ(idle_answer(b.m), 1);
    std::fill(b.out[0].begin(), b.out[0].end(), 7.0f);
    b.process(16); // the zeros are already there
    EXPECT_EQ(b.out[0][0], 7.0f);
    b.process(48);
    EXPECT_EQ(b.out[0][47], 0.0f);

    b.set(65535, MESSAGE_MIDI_INT, 1); // on again: the decay goes on from level 0
    const std::vector<float> held = play(b, gate(20));
    EXPECT_EQ(*std::max_element(held.begin(), held.end()), 0.0f);
    play(b, gate(0, 5));
    EXPECT_GT(play(b, gate(20))[19], 0.5f); // a new gate attacks

    ModuleBench pass(create_pm_vadsr("1000 64 0.01 0.02 0.5 0.1 1 e"));
    pass.set(65535, MESSAGE_MIDI_INT, 0);
    std::vector<float> g = {0.0f, 0.3f, 1.0f, 0.0f};
    EXPECT_EQ(play(pass, g), g);
    EXPECT_EQ(idle_answer(pass.m), 0); // the copied gate was not all zero
    play(pass, gate(0, 4));
    EXPECT_EQ(idle_answer(pass.m), 1);
}

TEST(PmVadsr, IdleQueryAnswersOnlyOnceNothingStartedInTheLastBlock)
{
    ModuleBench b(create_pm_vadsr(shortEnvelope));
    EXPECT_EQ(idle_answer(b.m), 0);
    play(b, gate(0, 16)); // the first block clears the curves from the creator's release
    EXPECT_EQ(idle_answer(b.m), 0);
    play(b, gate(0, 16));
    EXPECT_EQ(idle_answer(b.m), 1);
    play(b, gate(16));
    EXPECT_EQ(idle_answer(b.m), 0);
    play(b, gate(0, 400)); // the release ends within the block
    EXPECT_EQ(idle_answer(b.m), 0);
    play(b, gate(0, 16));
    EXPECT_EQ(idle_answer(b.m), 1);
    EXPECT_EQ(b.m->accepts_message(b.m, SETUP_HOST_SYNC), 0);

    b.m->reset(b.m); // back to the release stage at level 0
    EXPECT_EQ(idle_answer(b.m), 0);
    play(b, gate(0, 16));
    play(b, gate(0, 16));
    EXPECT_EQ(idle_answer(b.m), 1);
}

TEST(PmVadsr, ResetReturnsToTheReleaseStageAtLevelZero)
{
    ModuleBench b(create_pm_vadsr(shortEnvelope));
    b.set(5, MESSAGE_MIDI_INT, 0);
    play(b, gate(20));
    b.m->reset(b.m);
    const std::vector<float> out = play(b, gate(12));
    EXPECT_EQ(out[0], 0.0f); // a retrigger from level 0: no fade, a whole new attack
    EXPECT_NEAR(out[10], 1.0f, 1e-6f);
}

TEST(PmVadsr, SegmentsShorterThanOneSampleOrNegativeJumpToTheirLevel)
{
    // A plain attack time below the range still reaches the envelope; a negative one would
    // otherwise count down for 2^31 samples, heading away from its target.
    for (float attack : {0.0005f, -1.0f})
    {
        ModuleBench b(create_pm_vadsr(shortEnvelope));
        b.set(5, MESSAGE_MIDI_INT, 0);
        b.set(1, MESSAGE_VALUE, attack);
        const std::vector<float> out = play(b, gate(3));
        EXPECT_EQ(out[0], 1.0f) << attack;
        EXPECT_EQ(out[1], 1.0f) << attack; // the decay starts
        EXPECT_NEAR(out[2], 0.975f, 1e-6f) << attack;
    }
}

TEST(PmVadsr, LegatoGateMemoryForgetsAGateThatIsNoNumber)
{
    ModuleBench b(create_pm_vadsr(shortEnvelope));
    b.set(15, MESSAGE_MIDI_INT, 1);
    std::vector<float> g = gate(100, 200);
    g[100] = NAN; // then the gate is low: the note must end
    const std::vector<float> out = play(b, g);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_EQ(idle_answer(b.m), 0);
    play(b, gate(0, 8));
    EXPECT_EQ(idle_answer(b.m), 1);
}
