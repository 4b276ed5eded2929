// The holder: the window from its offset and length, arming and the trigger modes, the capture of
// 4,096 samples and its looped replay with the marker, and times that would leave the buffer.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// The sample index as the signal, starting at `from`.
std::vector<float> ramp(size_t n, size_t from)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float)(from + i);
    return x;
}

struct Capture
{
    std::vector<float> out; // from the first sample after the trigger's block start
    size_t played_from;     // index in out of the first replayed sample
};

// 1,000 samples of the ramp, then the button (manual mode, armed) and `n` more samples: the trigger
// fires at sample 1,000, the capture takes 4,096 samples, the replay starts after them.
Capture capture_after_button(ModuleBench &b, size_t n)
{
    run(b, {std::vector<float>(1000, 0.0f), ramp(1000, 0)});
    b.set(2, MESSAGE_MIDI_INT, 1.0f);
    b.set(3, MESSAGE_MIDI_INT, 1.0f);
    return {run(b, {std::vector<float>(n, 0.0f), ramp(n, 1000)})[0], 4097};
}
} // namespace

TEST(Holder, TheWindowStartsAtTheOffsetAndEndsByTheLength)
{
    // Capture index k holds the input of k - 510 samples after the trigger (sample 1,000).
    const struct
    {
        const char *text;
        int id;
        float v;
        size_t start, end;
    } cases[] = {{"44100 512 h", 0, 0.0f, 512, 512 + 441},
                 {"44100 512 h", 5, 0.0f, 71, 71 + 441}, // -10 ms: int(-441 + 512)
                 {"48000 512 h", 4, 127.0f, 512, 4095}}; // 97.3 ms, held to the buffer
    for (const auto &c : cases)
    {
        ModuleBench b(create_holder(c.text));
        ASSERT_NE(b.m, nullptr);
        if (c.id != 0)
            b.set(c.id, MESSAGE_MIDI_INT, c.v);
        const size_t window = c.end - c.start + 1;
        const Capture cap = capture_after_button(b, 4097 + 2 * (window + 32));
        const size_t p = cap.played_from;
        for (size_t k = 0; k < window; ++k)
            ASSERT_EQ(cap.out[p + k], (float)(1000 + c.start + k - 510)) << c.text << ' ' << k;
        // Then the marker, read from index 31 down: 1.0 on indices 23 to 16, then the window again.
        for (size_t k = 0; k < 32; ++k)
            ASSERT_EQ(cap.out[p + window + k], k >= 8 && k < 16 ? 1.0f : 0.0f) << k;
        EXPECT_EQ(cap.out[p + window + 32], cap.out[p]);
    }
}

TEST(Holder, NothingTriggersWithoutArmingAndTheModesFireOnTheirEdges)
{
    ModuleBench idle(create_holder("44100 512 h"));
    idle.set(3, MESSAGE_MIDI_INT, 1.0f);
    const std::vector<float> played = run(idle, {std::vector<float>(6000, 1.0f), ramp(6000, 1)})[0];
    for (float y : played)
        ASSERT_TRUE(y == 0.0f || y == 1.0f);

    // Message 2 selects the rising edge, 1 the falling one, 0 manual; the answer is mode - 1.
    const struct
    {
        float v;
        int answer;
        float before, after; // trigger input around sample 100
    } cases[] = {{2.0f, 0, 0.1f, 0.2f}, {1.0f, 1, 0.1f, 0.05f}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_holder("44100 512 h"));
        RecordingListener listener;
        attach_listener(b.m, &listener);
        b.set(1, MESSAGE_MIDI_INT, c.v);
        EXPECT_EQ(b.get(1).second.value.i, c.answer);
        EXPECT_EQ(listener.ids(), (std::vector<int>{2}));
        b.set(2, MESSAGE_MIDI_INT, 1.0f);
        std::vector<float> trigger(6000, c.after);
        std::fill(trigger.begin(), trigger.begin() + 100, c.before);
        const std::vector<float> out = run(b, {trigger, ramp(6000, 0)})[0];
        // Fired at 100: the replay begins 4,097 samples later at capture index 512.
        EXPECT_EQ(out[100 + 4097], (float)(100 + 512 - 510)) << c.v;
        EXPECT_EQ(listener.ids(), (std::vector<int>{2, 3, 2, 3})) << c.v;
    }
    ModuleBench b(create_holder("44100 512 h"));
    b.set(1, MESSAGE_MIDI_INT, 7.0f);
    EXPECT_EQ(b.get(1).second.value.i, 2);
    b.set(1, MESSAGE_MIDI_INT, 2.0f);
    EXPECT_NE(saved_state(b.m).find(" trigger_mode 1\n"), std::string::npos);
    load_lines(b.m, " trigger_mode 9\n");
    EXPECT_EQ(b.get(1).second.value.i, 0);
}

TEST(Holder, TimesBeyondTheBufferKeepTheWindowInIt)
{
    ModuleBench b(create_holder("44100 512 h"));
    load_lines(b.m, " offset 1e30\n length -5\n");
    EXPECT_EQ(b.get(5).second.value.i, 127);
    const Capture cap = capture_after_button(b, 4097 + 100);
    // Start and end both at 4,095: one sample, then the marker.
    EXPECT_EQ(cap.out[cap.played_from], (float)(1000 + 4095 - 510));
    EXPECT_EQ(cap.out[cap.played_from + 33], cap.out[cap.played_from]);
    load_lines(b.m, " offset -1e30\n length 1e30\n");
    const std::vector<float> played = run(b, {std::vector<float>(9000, 0.0f), ramp(9000, 0)})[0];
    for (float y : played)
        ASSERT_TRUE(isfinite(y));
}
