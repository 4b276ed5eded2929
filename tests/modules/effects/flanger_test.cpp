// The flanger: the dry path, the steady comb, the hold of a negative modulated delay, the
// MIDI-scale messages, answers and posts, and the state text.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
std::vector<float> pulse_at(size_t n, size_t at)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}
} // namespace

TEST(Flanger, DepthZeroPassesTheInput)
{
    ModuleBench b(create_flanger("44100 512 0.003 0.7 0.5 0 fl"));
    const std::vector<float> in = sine(300.0, 44100.0, 3000);
    EXPECT_EQ(run(b, {in, sine(1.0, 44100.0, 3000)})[0], in);
}

TEST(Flanger, ModulationZeroReadsOneSamplePerSampleAtTheDelay)
{
    // 0.01 s: 440.5 samples on row 32; with depth 1 the impulse comes back at 441 alone, and with
    // feedback 0.5 every 441 samples after at half the height each time.
    ModuleBench b(create_flanger("44100 512 0.01 0.5 0 1 fl"));
    const std::vector<float> out = run(b, {pulse_at(2000, 10), std::vector<float>(2000, 0.3f)})[0];
    for (size_t i = 0; i < out.size(); ++i)
    {
        const bool echo = i > 10 && (i - 10) % 441 == 0;
        const float expected = echo ? ldexpf(1.0f, 1 - (int)((i - 10) / 441)) : 0.0f;
        ASSERT_EQ(out[i], expected) << i;
    }
}

TEST(Flanger, AModulatedDelayBelowZeroStopsAtZero)
{
    // Modulation 1 and input -2 ask for -440.5 samples: held at 0, the tap reads row 0 on
    // lags 0, 1 and 2.
    ModuleBench b(create_flanger("44100 512 0.01 0 0 1 fl"));
    b.set(3, MESSAGE_MIDI_INT, 128.0f);
    const std::vector<float> out =
        run(b, {pulse_at(2000, 1500), std::vector<float>(2000, -2.0f)})[0];
    EXPECT_FLOAT_EQ(out[1500], 0.375f);
    EXPECT_FLOAT_EQ(out[1501], 0.75f);
    EXPECT_FLOAT_EQ(out[1502], -0.125f);
}

TEST(Flanger, MessagesAnswersAndPosts)
{
    ModuleBench b(create_flanger("44100 512 0.01 0 0 0 fl"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    const struct
    {
        int id;
        float v;
        int answer;
    } cases[] = {
        {1, 127.0f, 127}, {1, 64.0f, 64}, {2, 64.0f, 64}, {3, 64.0f, 64}, {4, 127.0f, 127}};
    for (const auto &c : cases)
    {
        b.set(c.id, MESSAGE_MIDI_INT, c.v);
        EXPECT_EQ(b.get(c.id).second.value.i, c.answer) << c.id;
    }
    // Delay 64: 4096 (64/127)^3 = 524.22 samples, (524.22 + 0.5) / 44100 s.
    EXPECT_EQ(b.get(5).second.value.i, 11);
    EXPECT_EQ(listener.ids(), (std::vector<int>{5, 5}));
    EXPECT_EQ(b.get(6).first, 1);
    // Other kinds change nothing; values that are no numbers neither.
    b.set(4, MESSAGE_VALUE, 0.0f);
    b.set(4, MESSAGE_MIDI_FLOAT, NAN);
    EXPECT_EQ(b.get(4).second.value.i, 127);

    listener.messages.clear();
    load_lines(b.m, " delay 0.5\n modulation -8\n depth 2\n sample_idelay 3\n");
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(b.get(5).second.value.i, 500);
    EXPECT_EQ(b.get(3).second.value.i, 0); // no cube root of a negative depth
    EXPECT_EQ(b.get(4).second.value.i, 254);
}

TEST(Flanger, StateLinesArePaddedToSixteenCharacters)
{
    ModuleBench b(create_flanger("44100 512 0.01 0.25 0.125 0.5 fl"));
    EXPECT_EQ(saved_state(b.m), " delay          0.01\n"
                                " sample_fdelay  440.5\n"
                                " sample_idelay  440\n"
                                " feedback       0.25\n"
                                " modulation     0.125\n"
                                " depth          0.5\n");
    for (const char *text : {"44100 512 1e40 0 0 0 fl", "44100 512 0.01 0 nan 0 fl"})
        EXPECT_EQ(create_flanger(text), nullptr) << text;
}
