// The three-band equaliser: flat at unity gains once the 30-sample coefficient ramps are over,
// the 4,000-sample amplitude glide, reset and off keeping or clearing the history, and band
// frequencies held below half the rate.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Silence for the first 30 samples, while the coefficient ramps run, then a sine.
std::vector<float> late_sine(size_t n)
{
    std::vector<float> x = sine(500.0, 44100.0, n);
    std::fill(x.begin(), x.begin() + 30, 0.0f);
    return x;
}
} // namespace

TEST(Eq3Band, UnityGainsAreFlatAfterTheCoefficientRamps)
{
    ModuleBench b(create_eq_3band("44100 512 eq"));
    ASSERT_NE(b.m, nullptr);
    const std::vector<float> in = late_sine(2048);
    const std::vector<float> out = run(b, {in})[0];
    for (size_t i = 30; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-5f) << i;
}

TEST(Eq3Band, AnAmplitudeMessageGlidesOver4000SamplesAndALoadedOneJumps)
{
    ModuleBench b(create_eq_3band("44100 512 eq"));
    run(b, {std::vector<float>(512, 0.0f)});
    b.set(9, MESSAGE_VALUE, 2.0f);
    const std::vector<float> glide = run(b, {std::vector<float>(4608, 0.5f)})[0];
    EXPECT_NEAR(glide[0], 0.5f, 1e-3f);
    EXPECT_NEAR(glide[2000], 0.75f, 1e-3f);
    EXPECT_NEAR(glide[3999], 1.0f, 1e-3f);
    EXPECT_NEAR(glide[4500], 1.0f, 1e-4f);
    load_lines(b.m, " amplitude 0.25\n");
    EXPECT_NEAR(run(b, {std::vector<float>(16, 0.5f)})[0][0], 0.125f, 1e-5f);
}

TEST(Eq3Band, AResetMidRampClearsTheHistoryAndLetsTheRampFinish)
{
    ModuleBench b(create_eq_3band("44100 512 eq"));
    run(b, {sine(3000.0, 44100.0, 10, 0.9)});
    b.m->reset(b.m);
    const std::vector<float> in = late_sine(2048);
    const std::vector<float> out = run(b, {std::vector<float>(in.begin() + 10, in.end())})[0];
    for (size_t i = 20; i < out.size(); ++i)
        ASSERT_NEAR(out[i], in[i + 10], 1e-5f) << i;
}

TEST(Eq3Band, OffCopiesTheInputAndKeepsTheMemories)
{
    // With an off block between, the next block continues as if that block never came.
    auto make = []
    {
        t_module *m = create_eq_3band("44100 512 eq");
        std::istringstream in(" low_gain 8\n peak_gain 0.2\n high_gain 3\n}\n");
        m->load_state(m, in);
        return m;
    };
    ModuleBench with_off(make()), without(make());
    const std::vector<float> first = sine(200.0, 44100.0, 512), second = sine(900.0, 44100.0, 512);
    run(with_off, {first});
    run(without, {first});
    with_off.set(65535, MESSAGE_VALUE, 0.0f);
    const std::vector<float> bypassed = sine(5000.0, 44100.0, 512);
    EXPECT_EQ(run(with_off, {bypassed})[0], bypassed);
    with_off.process(0); // a block of no frames changes nothing
    with_off.set(65535, MESSAGE_VALUE, 1.0f);
    EXPECT_EQ(run(with_off, {second})[0], run(without, {second})[0]);
}

TEST(Eq3Band, BandsAtHalfTheRateStayStable)
{
    // At 16 kHz the 8 kHz high shelf would sit at half the rate.
    ModuleBench b(create_eq_3band("16000 512 eq"));
    load_lines(b.m, " high_cutoff 8000\n high_gain 31\n peak_cutoff 4000\n peak_gain 31\n");
    const std::vector<float> out = run(b, {sine(5000.0, 16000.0, 16000, 0.1)})[0];
    EXPECT_TRUE(isfinite(peak_from(out, 0)));
    EXPECT_LT(peak_from(out, 8000), 200.0f);
}
