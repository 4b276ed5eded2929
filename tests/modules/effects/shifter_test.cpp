// The pitch shifter: its MIDI-scale curves and answers, the unshifted delay of one period, the
// heads running at twice the speed for an octave up, and ratios beyond a short period.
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

// The first index from `from` on where v is not 0, or v.size().
size_t first_heard(const std::vector<float> &v, size_t from)
{
    while (from < v.size() && v[from] == 0.0f)
        ++from;
    return from;
}
} // namespace

TEST(Shifter, CurvesAndAnswers)
{
    ModuleBench b(create_shifter("44100 512 sh"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    EXPECT_EQ(b.get(9).second.value.i, 261); // 2^8.03133 Hz at no shift
    const struct
    {
        int id;
        float v;
        int answer;
        const char *field; // the state line the value lands in
    } cases[] = {{1, 64.0f, 64, " coarse       -2.38419e-07\n"},
                 {1, 127.0f, 127, " coarse       3.25638\n"},
                 {1, 0.0f, 0, " coarse       -2.38747\n"},
                 {2, 64.0f, 64, " fine         0\n"},
                 {2, 127.0f, 127, " fine         0.244909\n"},
                 {2, 10.0f, 10, " fine         -0.200435\n"},
                 {3, 3.0f, 3, " range        1\n"},
                 {5, 32.0f, 32, " modulation1  0.5\n"},
                 {6, 128.0f, 128, " modulation2  2\n"}};
    for (const auto &c : cases)
    {
        b.set(c.id, MESSAGE_MIDI_INT, c.v);
        EXPECT_EQ(b.get(c.id).second.value.i, c.answer) << c.id << ' ' << c.v;
        EXPECT_NE(saved_state(b.m).find(c.field), std::string::npos) << saved_state(b.m);
    }
    // Ids 1 to 3 post the frequency; coarse 0, fine 10 and range 1 shift by -1.58791 octaves:
    // 2^(8.03133 - 1.58791) Hz.
    EXPECT_EQ(listener.ids(), (std::vector<int>{9, 9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(b.get(9).second.value.i, 87);
    EXPECT_EQ(b.get(4).first, 1);
}

TEST(Shifter, NoShiftDelaysByOnePeriod)
{
    // Pitch input 0: P = 44100 / 261.63 = 168.56; the second head, at w + P with w = 0, carries
    // the whole output.
    ModuleBench b(create_shifter("44100 512 sh"));
    const auto zero = std::vector<float>(1024, 0.0f);
    const std::vector<float> out = run(b, {pulse_at(1024, 0), zero, zero, zero})[0];
    EXPECT_EQ(first_heard(out, 0), 168u);
    EXPECT_EQ(first_heard(out, 171), out.size());
    EXPECT_NEAR(out[168] * 168 + out[169] * 169 + out[170] * 170, 168.56 + 0.5, 1.0 / 64.0);
}

TEST(Shifter, AnOctaveUpRunsTheHeadsAtTwiceTheSpeed)
{
    // Ratio 2: the offset falls one sample per sample from P - 1 and wraps up by P, so the heads
    // pass the impulse every half period, at (k P - 1) / 2.
    ModuleBench b(create_shifter("44100 512 sh"));
    b.set(3, MESSAGE_MIDI_INT, 3.0f); // range 1 octave
    const auto zero = std::vector<float>(1024, 0.0f);
    const std::vector<float> out = run(b, {pulse_at(1024, 0), zero, zero, zero})[0];
    const double P = 44100.0 / pow(2.0, 8.03133);
    size_t at = 0;
    for (int k = 1; k <= 4; ++k)
    {
        at = first_heard(out, at + 3);
        EXPECT_NEAR((double)at, (k * P - 1.0) / 2.0, 1.5) << k;
    }
}

TEST(Shifter, RatiosBeyondAShortPeriodKeepTheHeadsInTheirRows)
{
    // A 5-sample period with coarse 127 (ratio 9.55 > P + 1) and pitch inputs that are no number
    // or beyond any period: the output stays within the weights' reach of the input.
    const float pitch_inputs[] = {(float)(log2(44100.0 / 5.0) - 8.03133), NAN, 1e30f, -1e30f};
    for (float q : pitch_inputs)
    {
        ModuleBench b(create_shifter("44100 512 sh"));
        b.set(1, MESSAGE_MIDI_INT, 127.0f);
        b.set(5, MESSAGE_MIDI_INT, 127.0f);
        const std::vector<float> in = sine(440.0, 44100.0, 4096);
        std::vector<float> mod(4096, 1e30f);
        mod[7] = NAN;
        const std::vector<float> out =
            run(b, {in, std::vector<float>(4096, q), mod, std::vector<float>(4096, 0.0f)})[0];
        for (float y : out)
            ASSERT_LE(fabsf(y), 1.25f) << q;
    }
}
