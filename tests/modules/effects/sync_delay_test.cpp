// The pulse-synced delay: undelayed until the 62nd rising edge, a one-second glide to the measured
// length, the 5-second clamp with its in-range posts, and steps held to the division table.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
std::vector<float> ramp(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float)i;
    return x;
}

// `edges` rising edges `period` samples apart from sample 0, each high for 5 samples, then low.
std::vector<float> pulses(size_t n, size_t period, size_t edges)
{
    std::vector<float> x(n, 0.0f);
    for (size_t e = 0; e < edges; ++e)
        for (size_t i = e * period; i < e * period + 5 && i < n; ++i)
            x[i] = 1.0f;
    return x;
}
} // namespace

TEST(SyncDelay, AConstantSyncInputPassesTheSignal)
{
    for (float level : {0.0f, 1.0f})
    {
        ModuleBench b(create_sync_delay("44100 512 sd"));
        ASSERT_NE(b.m, nullptr);
        const std::vector<float> in = sine(300.0, 44100.0, 3000);
        EXPECT_EQ(run(b, {std::vector<float>(3000, level), in})[0], in) << level;
    }
}

TEST(SyncDelay, TheDelayMovesOnlyAtTheSixtySecondEdgeAndGlidesForOneSecond)
{
    // 61 intervals of 20 samples times the 24 of steps 7: 29,280 samples, measured at sample 1,220.
    ModuleBench b(create_sync_delay("44100 512 sd"));
    const size_t n = 1220 + 44100 + 1000;
    const std::vector<float> out = run(b, {pulses(n, 20, 62), ramp(n)})[0];
    for (size_t i = 0; i < 1220; ++i)
        ASSERT_EQ(out[i], (float)i) << i;
    EXPECT_NE(out[1220], 1220.0f);
    const double glided = 29280.0 * (1.0 - pow(1.0 - 6.2831855 / 44100.0, 44100.0));
    const float distance = (float)(1220 + 44100) - out[1220 + 44100];
    EXPECT_NEAR(distance, glided, 5e-4 * 29280.0); // the single-precision glide
    for (size_t i = 1220 + 44100; i < n; ++i)
        ASSERT_EQ((float)i - out[i], distance) << i;
}

TEST(SyncDelay, AMeasuredFiveSecondsOrMoreIsClampedAndReportedOutOfRange)
{
    ModuleBench b(create_sync_delay("44100 512 sd"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    // 61 x 20 x 24 fits: in range 1; then 61 x 200 x 24 = 292,800 >= 220,500: in range 0.
    run(b, {pulses(1240, 20, 62), std::vector<float>(1240, 0.0f)});
    ASSERT_FALSE(listener.messages.empty());
    EXPECT_EQ(listener.messages.back().id, 2);
    EXPECT_EQ(listener.messages.back().value.i, 1);
    run(b, {pulses(62 * 200, 200, 62), std::vector<float>(62 * 200, 0.0f)});
    EXPECT_EQ(listener.messages.back().value.i, 0);
    // The clamped target, 5 s, is glided to over one second: from wherever the glide stood, it
    // ends within 220,500 x (1 - 2 pi / 44100)^44100 = 412 samples of it.
    const std::vector<float> out = run(b, {std::vector<float>(230000, 0.0f), ramp(230000)})[0];
    const float distance = 229999.0f - out.back();
    EXPECT_GT(distance, 220500.0f - 413.0f);
    EXPECT_LE(distance, 220500.0f);
}

TEST(SyncDelay, StepsBeyondTheDivisionTableActAsItsEnds)
{
    const struct
    {
        int steps, held;
    } cases[] = {{30, 24}, {-3, 0}};
    for (const auto &c : cases)
    {
        std::vector<float> outs[2];
        for (int k = 0; k < 2; ++k)
        {
            ModuleBench b(create_sync_delay("44100 512 sd"));
            if (k == 0)
                b.set(1, MESSAGE_MIDI_INT, (float)c.steps);
            else
                load_lines(b.m, "steps_param " + std::to_string(c.held) + "\n");
            EXPECT_EQ(b.get(1).second.value.i, c.held);
            outs[k] = run(b, {pulses(4000, 20, 62), ramp(4000)})[0];
        }
        EXPECT_EQ(outs[0], outs[1]) << c.steps;
    }
    ModuleBench b(create_sync_delay("44100 512 sd"));
    load_lines(b.m, "12 99\n");
    EXPECT_EQ(saved_state(b.m), "steps_param 24\n");
}
