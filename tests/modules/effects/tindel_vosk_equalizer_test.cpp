// The four-band equaliser: flat at 0 dB in both modes, control steps every 10 samples whatever
// the block size, the fade to dry for off, the switches that do nothing, and the 18 kHz shelf at
// rates where it passes half the rate.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

TEST(TindelVoskEqualizer, ZeroDecibelsIsFlatInBothModes)
{
    for (const char *mode : {" rm1_compat 0\n", " rm1_compat 1\n"})
    {
        ModuleBench b(create_tindel_vosk_equalizer("44100 512 eq"));
        ASSERT_NE(b.m, nullptr);
        load_lines(b.m, mode);
        std::vector<float> in = sine(700.0, 44100.0, 3000);
        std::fill(in.begin(), in.begin() + 30, 0.0f); // the compatibility ramps' 30 samples
        const std::vector<float> out = run(b, {in})[0];
        for (size_t i = 30; i < in.size(); ++i)
            ASSERT_NEAR(out[i], in[i], 3e-6f) << mode << i;
    }
}

TEST(TindelVoskEqualizer, ShortBlocksKeepOneControlStepPerTenSamples)
{
    std::vector<float> outs[2];
    const int blocks[2] = {7, 512};
    for (int k = 0; k < 2; ++k)
    {
        ModuleBench b(create_tindel_vosk_equalizer("44100 512 eq"));
        run(b, {std::vector<float>(3, 0.0f)});
        b.set(10, MESSAGE_VALUE, 12.0f);
        b.set(22, MESSAGE_VALUE, 3000.0f);
        outs[k] = run(b, {sine(150.0, 44100.0, 5000)}, blocks[k])[0];
    }
    EXPECT_EQ(outs[0], outs[1]);
}

TEST(TindelVoskEqualizer, OffFadesToDryOver4000SamplesThenPassesExactly)
{
    ModuleBench b(create_tindel_vosk_equalizer("44100 512 eq"));
    load_lines(b.m, " low_gain 12\n mid1_gain -9\n");
    run(b, {sine(100.0, 44100.0, 2048)});
    b.set(65535, MESSAGE_VALUE, 0.0f);
    const std::vector<float> in = sine(100.0, 44100.0, 6000);
    const std::vector<float> out = run(b, {in})[0];
    EXPECT_GT(fabsf(out[2000] - in[2000]), 1e-3f);
    for (size_t i = 4010; i < in.size(); ++i)
        ASSERT_EQ(out[i], in[i]) << i;
}

TEST(TindelVoskEqualizer, RmsAndSoftKneeSwitchesLeaveTheOutputUnchanged)
{
    std::vector<float> outs[2];
    const char *lines[2] = {" low_gain 6\n", " low_gain 6\n rms_on 1\n soft_knee_on 1\n"};
    for (int k = 0; k < 2; ++k)
    {
        ModuleBench b(create_tindel_vosk_equalizer("44100 512 eq"));
        load_lines(b.m, lines[k]);
        outs[k] = run(b, {sine(80.0, 44100.0, 3000)})[0];
    }
    EXPECT_EQ(outs[0], outs[1]);
}

TEST(TindelVoskEqualizer, TheHighShelfPastHalfTheRateStaysStable)
{
    for (const char *mode : {" rm1_compat 0\n", " rm1_compat 1\n"})
    {
        ModuleBench b(create_tindel_vosk_equalizer("32000 512 eq"));
        load_lines(b.m, std::string(mode) + " high_freq 18000\n high_gain 15\n");
        const std::vector<float> out = run(b, {sine(12000.0, 32000.0, 32000, 0.1)})[0];
        EXPECT_TRUE(isfinite(peak_from(out, 0))) << mode;
        EXPECT_LT(peak_from(out, 16000), 10.0f) << mode;
    }
}
