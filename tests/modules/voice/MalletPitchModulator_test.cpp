// The mallet voice's pitch modulator: key following, the velocity-scaled pitch envelope.
#include "modules/voice/MalletPitchModulator.h"
#include "tests/modules/voice/lone_voice_module.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
// These numbers are the parameter ids passed to Mallet::set. Channel A's run from 1 to 6, and the
// two channel B ids used here are 10 and 11.
enum
{
    basePitchA = 1,
    keyFollowA = 2,
    lfoAmountA = 3,
    envAmountA = 4,
    envTimeA = 5,
    envVelModA = 6,
    envAmountB = 10,
    envTimeB = 11,
};

using Mallet = LoneVoiceModule<MalletPitchModulator>;

std::vector<float> held(int n, float v)
{
    return std::vector<float>((size_t)n, v);
}
} // namespace

TEST(MalletPitchModulator, EnvelopeStartsAtTheRiseSampleAndFallsLinearly)
{
    // The 4,800 steps stand for 0.1 s, so the bench runs at 48,000 samples a second.
    Mallet mallet;
    mallet.set(envAmountA, 1.0f);
    mallet.set(envTimeA, 0.1f); // 4,800 steps
    const std::vector<float> gate = gate_pattern(6000, 100, 5900);
    const std::vector<float> out = mallet.run(6000, {gate}, 2);
    EXPECT_EQ(out[99], 0.0f);
    EXPECT_EQ(out[100], 1.0f); // mid-block, at that very sample
    // Counted from the rise at sample 100, the level is 1 - k / 4800: k = 2400 gives 0.5 and k =
    // 4799 gives about 0.0002.
    for (int k : {1, 2400, 4799})
        EXPECT_NEAR(out[(size_t)(100 + k)], 1.0f - (float)k / 4800.0f, 1e-4f) << k;
    EXPECT_NEAR(out[100 + 4800], 0.0f, 1e-4f);
    EXPECT_EQ(out[5999], 0.0f);
    // Channel B keeps its default time 0: nothing.
    for (float v : mallet.run(100, {held(100, 1.0f)}, 4))
        ASSERT_EQ(v, 0.0f);
}

TEST(MalletPitchModulator, VelocityScalesTheStartLevel)
{
    struct Case
    {
        float velocity, start;
    } cases[] = {{1.0f, 2.0f}, {-1.0f, 0.0f}, {5.0f, 2.0f}, {0.5f, 1.5f}, {NAN, 1.0f}};
    // The expected starts fit 1 + velocity, with the velocity held within -1 to 1 and NaN taken as
    // 0: 5 gives 2, -1 gives 0.
    for (const Case &c : cases)
    {
        Mallet mallet;
        mallet.set(envAmountA, 1.0f);
        mallet.set(envTimeA, 0.1f);
        mallet.set(envVelModA, 1.0f);
        EXPECT_EQ(mallet.run(10, {held(10, 1.0f), {}, {}, held(10, c.velocity)}, 2)[0], c.start)
            << c.velocity;
    }
}

TEST(MalletPitchModulator, BasePitchesFollowTheKeyAndTheLfoIsTakenPerSegment)
{
    Mallet mallet;
    mallet.set(lfoAmountA, 0.5f);
    mallet.set(basePitchA, 0.25f);
    mallet.set(keyFollowA, 2.0f);
    // Each LFO sample equals its own index, so the output tells which sample the module read.
    std::vector<float> lfo(512);
    for (size_t i = 0; i < lfo.size(); ++i)
        lfo[i] = (float)i;
    std::vector<float> baseB;
    const std::vector<float> baseA = mallet.run(512, {{}, held(512, 0.7f)}, 1, 512, &baseB, 3);
    EXPECT_FLOAT_EQ(baseA[10], 2.0f * 0.7f + 0.25f);
    EXPECT_FLOAT_EQ(baseB[10], 0.7f); // the defaults follow the key
    const std::vector<float> modA =
        mallet.run(512, {gate_pattern(512, 200, 312), {}, held(512, 0.1f), {}, lfo}, 2);
    EXPECT_FLOAT_EQ(modA[150], 0.1f);                 // lfo 0 at the block's start
    EXPECT_FLOAT_EQ(modA[300], 0.5f * 200.0f + 0.1f); // the rise's segment took lfo 200
}

TEST(MalletPitchModulator, NegativeTimesAreInstant)
{
    Mallet mallet;
    mallet.set(envAmountA, 1.0f);
    // A negative time ends the envelope before its first sample, so channel A is 0 even at index
    // 0, where channel B still shows its full start level.
    mallet.set(envTimeA, -1.7e38f);
    mallet.set(envAmountB, 1.0f);
    mallet.set(envTimeB, 1e38f); // saturates: a very long decay
    std::vector<float> b;
    const std::vector<float> a = mallet.run(100, {held(100, 1.0f)}, 2, 512, &b, 4);
    for (float v : a)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(b[0], 1.0f);
    for (float v : b)
        ASSERT_TRUE(isfinite(v));
}
