// The spring reverb as created from its text: the loop's arrival time, the diffuser, which
// changes clear the tail, and the reset keeping the diffuser lines.
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/spring_reverb.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Needs n of at least 1, since the first sample is written unconditionally.
std::vector<float> impulse(size_t n)
{
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    return x;
}

// Valid only for a module made by create_spring_reverb, whose record begins with its t_module.
t_spring_reverb *spring(ModuleBench &b)
{
    return (t_spring_reverb *)b.m;
}
} // namespace

TEST(SpringReverb, CreatedWithTheDefaultsAt44100)
{
    ModuleBench b(create_spring_reverb("44100 512 sp"));
    ASSERT_NE(nullptr, b.m);
    EXPECT_STREQ("spring_reverb", b.m->type_name);
    EXPECT_STREQ("sp", b.m->name);
    EXPECT_EQ(1323, spring(b)->delay_length);
    EXPECT_EQ(661, spring(b)->split_length);
    EXPECT_NEAR(0.0665006f, spring(b)->lowpass_a, 1e-7f);
    EXPECT_NEAR(-0.8669989f, spring(b)->lowpass_b, 1e-7f);
    // Here the name stands where the block length should be read, and the next text has a rate of
    // zero; both give no module.
    EXPECT_EQ(nullptr, create_spring_reverb("44100 sp"));
    EXPECT_EQ(nullptr, create_spring_reverb("0 512 sp"));
}

TEST(SpringReverb, ImpulseArrivesAfterTheDelayLessOneThroughATransparentDiffuser)
{
    ModuleBench b(create_spring_reverb("44100 512 sp"));
    const std::vector<float> y = run(b, {impulse(4000)})[0];
    // Samples 0 to 1321 must be silent: the read position trails the write by 1323 - 1 = 1322.
    EXPECT_EQ(0.0f, peak_from(std::vector<float>(y.begin(), y.begin() + 1322), 0));
    EXPECT_EQ(1.0f, y[1322]);
    EXPECT_NE(0.0f, peak_from(y, 1323)); // the loop returns it, low-passed
    ModuleBench diffused(create_spring_reverb("44100 512 sp"));
    // With a gain of 0.5 and a delay of 10, the direct path shows at 1322 and the delayed one ten
    // samples later, at 1332.
    load_lines(diffused.m, "diff_g 0.5 diff_delay 10");
    const std::vector<float> d = run(diffused, {impulse(2000)})[0];
    EXPECT_FLOAT_EQ(-0.5f, d[1322]); // the all-pass's direct path
    EXPECT_NE(0.0f, d[1332]);
}

TEST(SpringReverb, DelayAndLengthRatioClearTheTailOthersDoNot)
{
    struct Case
    {
        const char *lines;
        bool clears;
    } cases[] = {{"delay 0.03", true},         {"length_ratio 0.3", true},
                 {"f_cut_off 3000", false},    {"damping_coef 0.5", false},
                 {"surface_ratio 1.2", false}, {"diff_g 0.1", false}};
    for (const Case &c : cases)
    {
        ModuleBench b(create_spring_reverb("44100 512 sp"));
        // After 512 frames the impulse is still travelling, as it needs 1322 to come out. A clear
        // therefore makes the next 2048 frames wholly silent, while without one the impulse
        // arrives in them.
        run(b, {impulse(512)});
        load_lines(b.m, c.lines);
        const std::vector<float> y = run(b, {std::vector<float>(2048, 0.0f)})[0];
        EXPECT_EQ(c.clears, peak_from(y, 0) == 0.0f) << c.lines;
    }
}

TEST(SpringReverb, ResetKeepsTheDiffuserLines)
{
    ModuleBench b(create_spring_reverb("44100 512 sp"));
    load_lines(b.m, "diff_g 0.5 diff_delay 0");
    // 1400 frames let the impulse leave the loop at 1322 and enter the diffuser before the reset.
    run(b, {impulse(1400)});
    b.m->reset(b.m);
    // With no diffuser delay the all-pass reads its output line 16,384 frames back.
    const std::vector<float> y = run(b, {std::vector<float>(16384, 0.0f)})[0];
    // What the diffuser wrote at frame 1322 returns 16384 frames later, which is 1322 + 16384 -
    // 1400 = 16306 frames after the reset. Silence before frame 14000 shows that the main lines
    // were cleared.
    EXPECT_NE(0.0f, peak_from(y, 14000));
    EXPECT_EQ(0.0f, peak_from(std::vector<float>(y.begin(), y.begin() + 14000), 0));
}
