// The limiter: its sample of delay, the clip of a sudden jump and the LEDs, and an output that
// never exceeds 1 whatever comes in.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>

// Both levels lie under the limiting point of 1/1.4, about 0.714, so the gain stays at one. A 0 at
// index 0 and the full level at index 1 pin the delay to exactly one sample, and the unlike
// channel values would expose a swap.
TEST(QelLimiter, LowLevelsPassUnchangedOneSampleLate)
{
    ModuleBench b(create_qel_limiter("44100 512 lim"));
    ASSERT_NE(b.m, nullptr);
    const std::vector<std::vector<float>> out =
        run(b, {std::vector<float>(4096, 0.5f), std::vector<float>(4096, -0.25f)});
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(out[1][0], 0.0f);
    for (size_t i = 1; i < 4096; ++i)
    {
        ASSERT_FLOAT_EQ(out[0][i], 0.5f) << i;
        ASSERT_FLOAT_EQ(out[1][i], -0.25f) << i;
    }
}

TEST(QelLimiter, JumpIsClippedAndTheClipLedLightsForOneUpdate)
{
    ModuleBench b(create_qel_limiter("44100 512 lim"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    std::vector<float> l(6200, 2.0f), r(6200, -2.0f);
    std::fill(l.begin(), l.begin() + 100, 0.0f);
    std::fill(r.begin(), r.begin() + 100, 0.0f);
    const std::vector<std::vector<float>> out = run(b, {l, r});
    // The jump enters at sample 100 and leaves one sample later, before the envelope has caught
    // up, so 2 and -2 meet the clip.
    EXPECT_EQ(out[0][101], 1.0f);
    EXPECT_EQ(out[1][101], -1.0f);
    float largest = 0.0f;
    for (const std::vector<float> &channel : out)
        largest = std::max(largest, peak_from(channel, 0));
    EXPECT_LE(largest, 1.0f);
    // Once settled, an input of 2 gives about 0.714 x 2.8^(1/64) = 0.726.
    EXPECT_LT(fabsf(out[0].back()), 0.8f); // the envelope caught up: 64:1 above 1/1.4
    std::vector<int> clip, limiting;
    // Any id other than 20 lands in limiting, so the lone 1 expected there also rules out further
    // posts.
    for (const t_message &m : listener.messages)
        (m.id == 20 ? clip : limiting).push_back(m.value.i);
    EXPECT_EQ(clip, (std::vector<int>{1, 0})); // the updates at 2000 and 4001
    EXPECT_EQ(limiting, (std::vector<int>{1}));
}

TEST(QelLimiter, OutputNeverExceedsOne)
{
    for (float v : {2.0f, -3.0f, 1e6f, INFINITY, -INFINITY, NAN})
    {
        ModuleBench b(create_qel_limiter("44100 512 lim"));
        std::vector<float> in = sine(100.0, 44100.0, 4096, 0.9);
        in[1000] = v;
        const std::vector<std::vector<float>> out = run(b, {in, in});
        // A NaN output fails the comparison too, and scanning past index 1000 catches a bad input
        // that lingers in the state.
        for (const std::vector<float> &channel : out)
            for (float y : channel)
                ASSERT_TRUE(fabsf(y) <= 1.0f) << v;
    }
}
