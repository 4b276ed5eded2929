// The classic compressor: silent when fresh, the on_off and gain conversions, slope 1, the
// compressed level, LED posts, its state text and the loaded values it refuses.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Active, in and out gain 1 (value 92).
void unity(ModuleBench &b)
{
    // Parameter 5 runs backwards on the message side: 0 switches the compressor on, which the
    // state text shows as on_off 1, and a fresh, switched-off one answers 1.
    b.set(5, MESSAGE_MIDI_INT, 0.0f);
    b.set(1, MESSAGE_MIDI_INT, 92.0f);
    b.set(2, MESSAGE_MIDI_INT, 92.0f);
}
} // namespace

TEST(Compressor, AFreshOneIsSilentAndSavesItsDefaults)
{
    ModuleBench b(create_compressor("44100 512 comp"));
    ASSERT_NE(b.m, nullptr);
    // The first input is the audio, the second the control signal the gain is derived from. Both
    // are driven here, so the silence is not due to an open input.
    EXPECT_EQ(peak_from(run(b, {sine(300.0, 44100.0, 4096), std::vector<float>(4096, 1.0f)})[0], 0),
              0.0f);
    // Comparing the whole text pins the names, their order and the column padding as well as the
    // defaults.
    EXPECT_EQ(saved_state(b.m), " in_gain       0\n out_gain      0\n threshold     1\n"
                                " ratio         1\n attack        0.005\n release       0.005\n"
                                " on_off        0\n level_in_out  0\n");
}

TEST(Compressor, MessagesConvertFromTheMidiScale)
{
    ModuleBench b(create_compressor("44100 512 comp"));
    EXPECT_EQ(b.get(5).second.value.i, 1);
    b.set(5, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(b.get(5).second.value.i, 0);
    b.set(1, MESSAGE_MIDI_INT, 92.0f);
    b.set(2, MESSAGE_MIDI_INT, 0.0f);
    // 92 converts to a gain of 1, while 0 gives an out gain of 0.01, not the 0 of a fresh module.
    EXPECT_NE(saved_state(b.m).find(" in_gain       1\n out_gain      0.01\n"), std::string::npos)
        << saved_state(b.m);
    // Most ids answer with the number they were sent. Id 9 does not: 0 comes back as 1 and 3 comes
    // back as 0.
    const struct
    {
        int id;
        float b;
        int answer;
    } cases[] = {{1, 92.0f, 92},   {2, 127.0f, 127}, {3, 64.0f, 64}, {4, 55.0f, 55},
                 {6, 100.0f, 100}, {7, 30.0f, 30},   {9, 0.0f, 1},   {9, 3.0f, 0}};
    for (const auto &c : cases)
    {
        b.set(c.id, MESSAGE_MIDI_INT, c.b);
        EXPECT_EQ(b.get(c.id).second.value.i, c.answer) << c.id;
    }
    // Id 8 is posted as the gain reduction LED but cannot be queried, hence the 1 in place of the
    // 0 for success.
    EXPECT_EQ(b.get(8).first, 1);
}

// Ratio 0 gives slope 1, so the exponent is 0 and the gain 1 at any threshold. Ratio 127 gives a
// slope of about 0.034; the threshold of about 0.104 to the power 0.966 is a gain near 0.112, so
// 0.5 comes out as about 0.056.
TEST(Compressor, SlopeOneHoldsTheGainAtOneAndAHighRatioCompresses)
{
    // Ratio 127: slope 1 / ((127/55)^4 + 1); threshold 64: 10^(64 x 0.031496063) / 1000. A
    // constant control of 1 settles the gain at threshold^(1 - slope).
    const struct
    {
        float ratio;
        double gain;
    } cases[] = {{0.0f, 1.0},
                 {127.0f, pow(pow(10.0, 64 * 0.031496063) * 0.001,
                              1.0 - 1.0 / (pow(127.0 / 55.0, 4.0) + 1.0))}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_compressor("44100 512 comp"));
        unity(b);
        b.set(3, MESSAGE_MIDI_INT, 64.0f);
        b.set(4, MESSAGE_MIDI_INT, c.ratio);
        // 20,000 samples are about 0.45 s, long enough for the gain to settle, so just the last
        // sample is compared.
        const auto out =
            run(b, {std::vector<float>(20000, 0.5f), std::vector<float>(20000, 1.0f)})[0];
        EXPECT_NEAR(out.back(), 0.5 * c.gain, 1e-4) << c.ratio;
    }
}

TEST(Compressor, PostsChangedLedsEvery2002Samples)
{
    ModuleBench b(create_compressor("44100 512 comp"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    unity(b);
    b.set(3, MESSAGE_MIDI_INT, 90.0f); // threshold 0.683: a gain of about 0.69 at level 1
    b.set(4, MESSAGE_MIDI_INT, 127.0f);
    const std::vector<float> in(2001, 1.0f);
    run(b, {in, in});
    // Neither the settings nor the first 2001 samples post anything; the single sample below
    // completes the period.
    EXPECT_TRUE(listener.messages.empty());
    run(b, {{1.0f}, {1.0f}});
    // Level: one LED per 3 dB of the output, 9 for -3.2 dB; reduction: one per 2 dB, 1.
    EXPECT_EQ(listener.ids(), (std::vector<int>{10, 8}));
    EXPECT_EQ(listener.messages[0].value.i, 9);
    EXPECT_EQ(listener.messages[1].value.i, 1);
    // Another full period passes with the same LEDs lit, so a post here would mean that unchanged
    // values are sent again.
    run(b, {std::vector<float>(2002, 1.0f), std::vector<float>(2002, 1.0f)});
    EXPECT_EQ(listener.messages.size(), 2u); // nothing changed, nothing posted
}

TEST(Compressor, RefusesValuesThatWouldMakeItsGainsNoNumbers)
{
    ModuleBench b(create_compressor("44100 512 comp"));
    unity(b);
    // Each line is refused on its own and leaves the value in use: the two gains stay at the 1 set
    // by unity, the rest at their defaults.
    load_lines(b.m, " threshold     0\n ratio         0\n attack        0\n release       -1\n "
                    "in_gain       inf\n"
                    " out_gain      -2\n");
    // The same guard has to hold on the message path, so in_gain is still 1 below.
    b.set(1, MESSAGE_MIDI_FLOAT, 1e30f);
    EXPECT_EQ(saved_state(b.m), " in_gain       1\n out_gain      1\n threshold     1\n"
                                " ratio         1\n attack        0.005\n release       0.005\n"
                                " on_off        1\n level_in_out  0\n");
    // At 20 Hz the control runs through almost two cycles in 4096 samples, so the gain calculation
    // also meets zero and negative levels.
    const std::vector<float> played =
        run(b, {sine(300.0, 44100.0, 4096), sine(20.0, 44100.0, 4096, 50.0)})[0];
    for (float y : played)
        ASSERT_TRUE(isfinite(y));
}
