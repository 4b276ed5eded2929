// The stereo compressor: a neutral default, the gain law and knee against the control inputs,
// the bypass crossfade with its meter posts, and the dry/wet mix.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>

namespace
{

std::vector<t_message> posts(const RecordingListener &l, int id)
{
    std::vector<t_message> out;
    for (const t_message &m : l.messages)
        if (m.id == id)
            out.push_back(m);
    return out;
}

} // namespace

TEST(QelStCompressor, DefaultsPassStereoAudioWithinAnUlp)
{
    ModuleBench b(create_qel_st_compressor("44100 512 comp"));
    ASSERT_NE(b.m, nullptr);
    EXPECT_EQ(b.m->num_inputs, 4);
    EXPECT_EQ(b.m->num_outputs, 2);
    const std::vector<float> l = sine(440.0, 44100.0, 4096, 0.9), r = sine(97.0, 44100.0, 4096);
    const std::vector<std::vector<float>> out = run(b, {l, r, l, r});
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_NEAR(out[0][i], l[i], 2.4e-7f * fabsf(l[i])) << i;
        ASSERT_NEAR(out[1][i], r[i], 2.4e-7f * fabsf(r[i])) << i;
    }
    EXPECT_EQ(create_qel_st_compressor("44100"), nullptr);
}

TEST(QelStCompressor, GainFollowsTheEnvelopeByTheRatioAndTheKnee)
{
    // Control level 10 x the input; r is that level over the threshold.
    const struct
    {
        const char *lines;
        float control;
        double shaped_r; // the knee's output, 1 for no reduction
        double ratio;
    } cases[] = {
        {" ratio 16\n", 0.5f, 5.0, 16},
        {" ratio 4\n threshold 6\n", 0.5f, 5.0 / pow(10.0, 0.3), 4},
        {" ratio 4\n soft_knee_on 1\n", 0.02f, 1.0, 4}, // the soft knee starts at r = 0.2
        {" ratio 4\n soft_knee_on 1\n", 0.03f, 1.0 + 0.8 * pow(0.1 * 0.625, 2), 4},
        {" ratio 4\n", 0.03f, 1.0, 4}, // the hard knee leaves r = 0.3 alone
        {" ratio 4\n side_chain_gain 20\n", 0.03f, 3.0, 4},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(create_qel_st_compressor("44100 512 comp"));
        load_lines(b.m, c.lines);
        const std::vector<float> audio(44100, 0.2f), control(44100, c.control);
        const std::vector<float> minus(44100, -c.control);
        const float out = run(b, {audio, audio, control, minus})[1].back();
        const double expected = 0.2 * pow(c.shaped_r, 1.0 / c.ratio - 1.0);
        // Single-precision one-poles settle within about 1e-4 of their input.
        EXPECT_NEAR(out, expected, 1e-4 * expected) << c.lines << c.control;
    }
}

TEST(QelStCompressor, SwitchedOffItFadesThenPassesTheInputAndPostsOffOnce)
{
    ModuleBench b(create_qel_st_compressor("44100 512 comp"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    load_lines(b.m, " ratio 8\n threshold -12\n");
    const std::vector<float> in = sine(200.0, 44100.0, 4096 + 512);
    run(b, {std::vector<float>(in.begin(), in.begin() + 512),
            std::vector<float>(in.begin(), in.begin() + 512),
            std::vector<float>(in.begin(), in.begin() + 512),
            std::vector<float>(in.begin(), in.begin() + 512)});
    listener.messages.clear();
    b.set(65535, MESSAGE_VALUE, 0.0f);
    const std::vector<float> rest(in.begin() + 512, in.end());
    const std::vector<float> out = run(b, {rest, rest, rest, rest})[0];
    // Control ticks at multiples of 10: the 400th after the message falls on sample 3998 here.
    int compressed = 0;
    for (size_t i = 0; i < 3998; ++i)
        compressed += out[i] != rest[i];
    EXPECT_GT(compressed, 3000);
    for (size_t i = 3998; i < rest.size(); ++i)
        ASSERT_EQ(out[i], rest[i]) << i;
    const float off[3] = {-100000.0f, 0.0f, -100000.0f};
    for (int k = 0; k < 3; ++k)
    {
        const std::vector<t_message> p = posts(listener, 40 + 2 * k);
        ASSERT_FALSE(p.empty()) << 40 + 2 * k;
        EXPECT_EQ(p.back().value.f, off[k]);
        EXPECT_EQ(std::count_if(p.begin(), p.end(),
                                [&](const t_message &m) { return m.value.f == off[k]; }),
                  1)
            << "posted once: " << 40 + 2 * k;
    }
    // While off the meters stop: nothing more is posted.
    listener.messages.clear();
    run(b, {rest, rest, rest, rest});
    EXPECT_TRUE(listener.messages.empty());
}

TEST(QelStCompressor, MixZeroReturnsTheDryInputAfterItsRamp)
{
    ModuleBench b(create_qel_st_compressor("44100 512 comp"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    load_lines(b.m, " ratio 8\n threshold -12\n");
    const std::vector<float> in = sine(200.0, 44100.0, 8192);
    run(b, {in, in, in, in});
    b.set(32, MESSAGE_VALUE, 0.0f); // mix, over 441 samples
    listener.messages.clear();
    const std::vector<float> quieter = sine(200.0, 44100.0, 8192, 0.25);
    const std::vector<float> out = run(b, {quieter, quieter, quieter, quieter})[0];
    EXPECT_NE(out[200], quieter[200]);
    for (size_t i = 441; i < quieter.size(); ++i)
        ASSERT_EQ(out[i], quieter[i]) << i;
    // The meters keep running: the 12 dB drop of the input is posted.
    ASSERT_FALSE(posts(listener, 40).empty());
    EXPECT_NEAR(posts(listener, 40).back().value.f, 20.0f * log10f(2.5f), 0.1f);
}
