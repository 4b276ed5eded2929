// The mono compressor: with ratio 1 it is a gain stage, with more it follows the control input.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(QelCompressor, RatioOnePassesInputOneApartFromTheOutputGain)
{
    // The detector level is ten times the control, so 0.01 gives -20 dB, below the -12 dB
    // threshold, and the other controls lie above it. Ratio stays at its default of 1, so neither
    // side may change the gain.
    const struct
    {
        float output_gain; // dB
        float control;
    } cases[] = {{0.0f, 0.01f}, {6.0f, 1.0f}, {-12.0f, 10.0f}, {20.0f, 0.3f}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_qel_compressor("44100 512 comp"));
        ASSERT_NE(b.m, nullptr);
        EXPECT_EQ(b.m->num_inputs, 2);
        load_lines(b.m, " threshold -12\n output_gain " + std::to_string(c.output_gain) + "\n");
        const std::vector<float> in = sine(300.0, 44100.0, 4096);
        const std::vector<float> out = run(b, {in, std::vector<float>(4096, c.control)})[0];
        const float factor = (float)pow(10.0, c.output_gain / 20.0);
        // The tolerance scales with the factor and allows only a few float rounding steps.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out[i], in[i] * factor, 3e-7f * factor) << c.output_gain << ' ' << i;
    }
}

TEST(QelCompressor, ControlAboveTheThresholdReducesByTheRatio)
{
    ModuleBench b(create_qel_compressor("44100 512 comp"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    load_lines(b.m, " ratio 16\n");
    const std::vector<float> out =
        run(b, {std::vector<float>(44100, 0.2f), std::vector<float>(44100, 0.5f)})[0];
    // Control 0.5 gives level 5 at the default 0 dB threshold. The gain is 5^(-15/16), about
    // 0.2212, so 0.2 comes out near 0.0442 once the second of input has settled.
    EXPECT_NEAR(out.back(), 0.2 * pow(5.0, 1.0 / 16.0 - 1.0), 1e-5);
    // Every block posts the dB meters that moved: 20 log10(5) in, 15/16 of it reduced.
    bool input = false;
    // Posts made while the level still rises carry smaller values, so one matching post is enough.
    for (const t_message &m : listener.messages)
        input = input || (m.id == 40 && fabsf(m.value.f - 13.9794f) < 0.01f);
    EXPECT_TRUE(input);
}
