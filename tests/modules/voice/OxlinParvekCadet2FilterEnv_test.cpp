// The decay-release filter envelope: decay, linear release, the note's amplitude factor, the
// legato accumulator and the stop query.
#include "modular/setup_messages.h"
#include "modules/voice/OxlinParvekCadet2FilterEnv.h"
#include "tests/modules/voice/lone_voice_module.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <math.h>
#include <utility>
#include <vector>

namespace
{
// Parameter ids as FilterEnv::set takes them.
enum
{
    decayId = 1,
    releaseId = 2,
    ampModId = 3,
    legatoId = 4,
};

using FilterEnv = LoneVoiceModule<OxlinParvekCadet2FilterEnv>;

// Gate sections: (level, samples) in turn.
std::vector<float> sections(std::initializer_list<std::pair<float, int>> parts)
{
    // The parts are joined in order, so {1, 200}, {0, 43} puts the first zero at index 200.
    std::vector<float> g;
    for (const auto &[level, n] : parts)
        for (int i = 0; i < n; ++i)
            g.push_back(level);
    return g;
}
} // namespace

TEST(Opv2FilterEnv, DecaysFromTheFactorAndReleasesLinearlyToZero)
{
    FilterEnv env;
    env.set(decayId, 1.0f);
    env.set(releaseId, 0.01f); // 480 samples
    const std::vector<float> gate = sections({{1.0f, 4800}, {0.0f, 1000}});
    std::vector<float> held;
    const std::vector<float> out =
        env.run((int)gate.size(), {gate, std::vector<float>(5800, 0.5f)}, 1, 512, &held);
    EXPECT_EQ(out[0], 1.0f); // amp_mod 0: a factor of 1
    // The decay must fall at every single sample; a plateau or a repeated value fails the test.
    for (int i = 1; i < 4800; ++i)
        ASSERT_LT(out[(size_t)i], out[(size_t)i - 1]) << i;
    // The second output follows the gate: 1 up to the last held sample, 0 from the first released
    // one.
    EXPECT_EQ(held[4799], 1.0f);
    EXPECT_EQ(held[4800], 0.0f);
    // How far the decay got is not fixed in advance, so the release is measured from the level it
    // starts at. Halfway, at k = 240, half of that level is left.
    const float level = out[4800];
    EXPECT_GT(level, 0.1f);
    for (int k : {0, 120, 240, 479})
        EXPECT_NEAR(out[(size_t)(4800 + k)], level * (1.0f - (float)k / 480.0f), 2e-3f) << k;
    EXPECT_EQ(out[4800 + 490], 0.0f);
    EXPECT_EQ(out[5799], 0.0f);
}

TEST(Opv2FilterEnv, TheAmplitudeFactorFollowsInputTwoAtEachNoteStart)
{
    // The factors fit 2 to the power of ampMod x (input - 0.5). With ampMod 2, input 1 gives 2,
    // input 0 gives 0.5, and the centre 0.5 gives 1. The last row is 2 to the power 64.
    struct Case
    {
        float ampMod, input, factor;
    } cases[] = {{0.0f, 1.0f, 1.0f},
                 {2.0f, 1.0f, 2.0f},
                 {2.0f, 0.0f, 0.5f},
                 {2.0f, NAN, 1.0f},             // a broken sample counts as the centre
                 {1e30f, 1.0f, 1.8446744e19f}}; // held within 64 octaves, so it stays finite
    for (const Case &c : cases)
    {
        FilterEnv env;
        env.set(ampModId, c.ampMod);
        const std::vector<float> out = env.run(
            2000, {sections({{1.0f, 1000}, {0.0f, 1000}}), std::vector<float>(2000, c.input)});
        EXPECT_FLOAT_EQ(env.object().getAmplitudeFactor(), c.factor) << c.ampMod;
        EXPECT_FLOAT_EQ(out[0], c.factor) << c.ampMod;
        // Covers the release as well as the decay, so neither the NaN input nor the huge factor
        // may leak into any sample.
        for (float v : out)
            ASSERT_TRUE(isfinite(v)) << c.ampMod;
    }
}

TEST(Opv2FilterEnv, LegatoHoldsTheGateThroughFortyThreeZeroSamples)
{
    // These two gaps sit on either side of the limit: 43 zero samples are bridged, and the 44th
    // lets the gate fall.
    for (int gap : {43, 44})
    {
        FilterEnv env;
        env.set(legatoId, 1.0f);
        env.set(ampModId, 2.0f);
        const std::vector<float> gate = sections({{1.0f, 200}, {0.0f, gap}, {1.0f, 200}});
        // A second note would take a factor of 0.5.
        const std::vector<float> modulation =
            sections({{1.0f, 200}, {0.0f, (int)gate.size() - 200}});
        std::vector<float> held;
        const std::vector<float> out = env.run((int)gate.size(), {gate, modulation}, 1, 512, &held);
        const size_t again = (size_t)(200 + gap);
        if (gap == 43)
        {
            for (size_t i = 200; i < again; ++i)
                ASSERT_EQ(held[i], 1.0f) << i;
            EXPECT_EQ(env.object().getAmplitudeFactor(), 2.0f); // not resampled
            EXPECT_NEAR(out[again], out[again - 1], 1e-3f);     // and not restarted
            EXPECT_GT(out[again], 1.5f);
        }
        else
        {
            // The fall shows on the gap's last sample, its 44th. The next gate sample is then a
            // new note, starting from the new factor.
            EXPECT_EQ(held[again - 1], 0.0f);
            EXPECT_EQ(env.object().getAmplitudeFactor(), 0.5f);
            EXPECT_EQ(out[again], 0.5f);
        }
    }
}

TEST(Opv2FilterEnv, AnswersTheStopQueryOnceIdleAndSilent)
{
    FilterEnv env;
    env.set(releaseId, 0.001f);
    // Being idle is not enough: the module also needs a finished silent block before it agrees to
    // stop.
    EXPECT_EQ(setup_accepts(env.bench.m, SETUP_CAN_STOP_VOICE), 0); // idle, no block yet
    env.run(512, {sections({{1.0f, 100}, {0.0f, 412}})});
    // The first block still contains the note. This second one, run without inputs, is silent from
    // end to end.
    env.run(512);
    EXPECT_TRUE(env.object().getEnvelope().isIdle());
    EXPECT_EQ(setup_accepts(env.bench.m, SETUP_CAN_STOP_VOICE), 1);
    EXPECT_EQ(setup_accepts(env.bench.m, SETUP_HOST_SYNC), 0);
    // The answer to the query comes from setup_accepts; handling the same message returns 0.
    EXPECT_EQ(env.bench.m->handle_message(env.bench.m, SETUP_CAN_STOP_VOICE), 0);
    // A reset also forgets that the last block was silent, so the query is refused until another
    // block has run.
    env.bench.m->reset(env.bench.m);
    EXPECT_EQ(setup_accepts(env.bench.m, SETUP_CAN_STOP_VOICE), 0);
    env.bench.process(0);
    EXPECT_EQ(setup_accepts(env.bench.m, SETUP_CAN_STOP_VOICE), 1); // an empty block is silent
}

TEST(Opv2FilterEnv, NegativeTimesAreInstantSegments)
{
    FilterEnv env;
    env.set(decayId, -1.7e38f);
    env.set(releaseId, -1.7e38f);
    // The decay is over before the note's first sample, and the release changes nothing.
    const std::vector<float> out = env.run(100, {sections({{1.0f, 50}, {0.0f, 50}})});
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    // Both segments take no time, so by the end of the block the envelope has passed through its
    // release and come to rest.
    EXPECT_TRUE(env.object().getEnvelope().isIdle());
}
