// The delayed fade-in and the per-block pulse: envelope timing, gained pairs, the pulse pattern.
#include "modules/voice/DirectDelayFadeEnvelope.h"
#include "modules/voice/RepeatingGateSignal.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/voice/lone_voice_module.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
enum
{
    delayId = 1,
    fadeId = 2,
};

using DelayFade = LoneVoiceModule<DirectDelayFadeEnvelope>;
using Pulse = LoneVoiceModule<RepeatingGateSignal>;

// The first high samples are 1 and the rest 0, so the gate rises on sample 0 and falls at index
// high. The fill is not bounded, so high must not exceed n.
std::vector<float> gate_for(int n, int high)
{
    std::vector<float> g((size_t)n, 0.0f);
    std::fill(g.begin(), g.begin() + high, 1.0f);
    return g;
}
} // namespace

TEST(DirectDelayFadeEnvelope, NoDelayNoFadeJumpsToOneAndHoldsAfterTheGate)
{
    DelayFade env;
    EXPECT_FALSE(env.object().getEnvelope().freeRun);
    EXPECT_TRUE(env.object().getEnvelope().holdOnRelease);
    // The gate falls at sample 100, yet the level has to stay at 1 to the end, as holdOnRelease
    // asks. Sample 0 still plays the start level, so the jump shows one sample after the rise.
    const std::vector<float> out = env.run(300, {gate_for(300, 100)});
    EXPECT_EQ(out[0], 0.0f);
    for (int i = 1; i < 300; ++i)
        ASSERT_EQ(out[(size_t)i], 1.0f) << i;
    // Unconnected pairs keep what their buffers held.
    for (int k = 2; k <= 11; ++k)
        EXPECT_EQ(env.bench.out[(size_t)k - 1][0], -99.0f) << k;
}

TEST(DirectDelayFadeEnvelope, AOneSampleGateGivesTheFullDelayAndFade)
{
    DelayFade env;
    env.set(delayId, 0.01f); // 480 samples
    env.set(fadeId, 0.01f);
    EXPECT_TRUE(env.object().getEnvelope().freeRun);
    // The gate is high on sample 0 only. With freeRun set, its fall must not cut the course short:
    // 480 samples at 0, then 480 of fade.
    const std::vector<float> out = env.run(2000, {gate_for(2000, 1)});
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ(out[(size_t)i], 0.0f) << i;
    // 240 of the fade's 480 samples have passed here, so the level is about a half.
    EXPECT_NEAR(out[480 + 240], 0.5f, 0.01f);
    // Starting a few samples into the fade leaves the exact sample where the delay hands over
    // open; from there each sample must be above the one before.
    for (int i = 483; i < 960; ++i)
        ASSERT_GT(out[(size_t)i], out[(size_t)i - 1]) << i;
    EXPECT_EQ(out[1500], 1.0f);
    EXPECT_EQ(out[1999], 1.0f);
    // A new gate starts over at 0.
    std::vector<float> again = env.run(10, {gate_for(10, 5)});
    // The run before ended at level 1 with its gate low, so this gate is a new rise, and the level
    // must drop at once instead of carrying on from 1.
    EXPECT_EQ(again[0], 0.0f);
}

TEST(DirectDelayFadeEnvelope, ConnectedPairsCarryTheEnvelopeAsAGain)
{
    t_module *env = nullptr;
    TestSynth synth(
        [&env](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            g.addType("gate", "test_node", node_args(0, 1, 1.0f).c_str());
            g.addType("signal", "test_node", node_args(0, 1, 2.5f).c_str());
            g.addType("sink", "test_node", node_args(1, 1).c_str());
            env = g.addType("env", "direct_delay_fade_envelope", "");
            g.connect("gate", 1, "env", 1, false);
            g.connect("signal", 1, "env", 3, false);
            g.connect("env", 3, "sink", 1, false);
            return true;
        });
    ASSERT_TRUE(synth.setup(nullptr, nullptr, nullptr, nullptr, 48000, nullptr, nullptr, 4, 1));
    ASSERT_NE(env, nullptr);
    // 0.001 s is 48 samples at 48 kHz and the delay is left at none, so sample 24 is the middle of
    // the fade.
    send_plain_value(env, fadeId, 0.001f);
    synth.render(nullptr, nullptr, 512, nullptr);
    const float *level = module_output(env, 1);
    const float *gained = module_output(env, 3);
    EXPECT_EQ(level[0], 0.0f);
    EXPECT_NEAR(level[24], 0.5f, 0.05f);
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ(gained[i], 2.5f * level[i]) << i;
}

TEST(RepeatingGateSignal, WritesOnePulseAndOnlyWhatItsBufferLacks)
{
    Pulse pulse;
    // This refers to the bench's own buffer. Values planted here are still there at the next
    // process call, which tells a block that was written again from one that was left alone.
    std::vector<float> &out = pulse.bench.out[0];
    pulse.bench.process(1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -99.0f); // a block of one writes only the 1.0
    pulse.bench.process(4);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 5),
              (std::vector<float>{1, 0, 0, 0, -99}));
    out[2] = 0.25f; // still starting with the pulse: not written again
    pulse.bench.process(4);
    EXPECT_EQ(out[2], 0.25f);
    // The planted 0.25 survives, so only the part past the four samples already written is filled
    // with zeros.
    pulse.bench.process(6); // a longer block extends the zeros
    EXPECT_EQ(out[5], 0.0f);
    EXPECT_EQ(out[2], 0.25f);

    out[0] = 0.5f; // overwritten: written again whole
    pulse.bench.process(6);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 6),
              (std::vector<float>{1, 0, 0, 0, 0, 0}));
    out[0] = 0.5f;
    pulse.bench.process(0); // a block of 0 writes nothing
    EXPECT_EQ(out[0], 0.5f);

    // Idle, it goes on pulsing.
    ASSERT_NE(pulse.bench.m->process_idle, nullptr);
    // out[0] still holds the 0.5 planted above, so the 1 expected there can come only from this
    // idle call.
    pulse.bench.m->process_idle(pulse.bench.m, 3);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 3), (std::vector<float>{1, 0, 0}));
}
