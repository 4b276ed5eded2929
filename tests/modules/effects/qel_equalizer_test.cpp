// The mono equaliser: its parameters, a neutral default, the frequency ceiling, the filter
// switches, the on/off crossfade, the Q limits of snaps and glides and its inert switches.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{

// Steady-state magnitude of a sine through the module.
float magnitude(ModuleBench &b, double frequency, double rate)
{
    const std::vector<float> out = run(b, {sine(frequency, rate, 44100)}, 512)[0];
    return peak_from(out, 22050);
}

} // namespace

TEST(QelEqualizer, ParametersInRegistrationOrderWithTheirAutoModulators)
{
    ModuleBench b(create_qel_equalizer("44100 512 eq"));
    ASSERT_NE(b.m, nullptr);
    EXPECT_STREQ(b.m->type_name, "qel_equalizer");
    EXPECT_EQ(b.m->num_inputs, 2);
    EXPECT_EQ(b.m->num_outputs, 1);
    std::vector<int> ids;
    for (t_param_node *node = b.m->params->first; node != nullptr; node = node->next)
        ids.push_back(node->parameter->getIndex());
    EXPECT_EQ(ids, (std::vector<int>{7,    8,    2751, 9,    2752, 10, 2753,  14, 2757, 15,
                                     2758, 40,   2783, 44,   2787, 45, 2788,  20, 2763, 22,
                                     2765, 24,   2767, 30,   2773, 32, 2775,  34, 2777, 60,
                                     61,   2804, 62,   2805, 50,   52, 65535, 53, 2796}));
    EXPECT_EQ(create_qel_equalizer("44100 512"), nullptr);
    EXPECT_EQ(create_qel_equalizer(""), nullptr);
}

TEST(QelEqualizer, DefaultsPassTheInput)
{
    ModuleBench b(create_qel_equalizer("44100 512 eq"));
    const std::vector<float> in = sine(997.0, 44100.0, 4096, 0.8);
    const std::vector<float> out = run(b, {in, in})[0];
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], in[i]) << i;
}

TEST(QelEqualizer, HighpassFrequencyIsHeldBelowHalfTheRate)
{
    const struct
    {
        float rate;
        const char *frequency;
        double acts_at;
    } cases[] = {{44100.0f, "200000", 21609.0}, {32000.0f, "20000", 15680.0}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_qel_equalizer((std::to_string(c.rate) + " 512 eq").c_str()));
        load_lines(b.m, std::string(" highpass_on 1\n highpass_freq ") + c.frequency + "\n");
        // At its corner a high-pass passes Q.
        EXPECT_NEAR(magnitude(b, c.acts_at, c.rate), 0.7f, 3e-3f) << c.rate;
    }
}

TEST(QelEqualizer, FilterSwitchesActOnlyAtExactlyOne)
{
    const struct
    {
        const char *lines;
        bool cut;
    } cases[] = {{" lowpass_on 1\n lowpass_freq 40\n", true},
                 {" lowpass_on 0.5\n lowpass_freq 40\n", false},
                 {" highpass_on 1\n highpass_freq 20000\n", true},
                 {" highpass_on 0.999\n highpass_freq 20000\n", false}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_qel_equalizer("44100 512 eq"));
        load_lines(b.m, c.lines);
        const float m = magnitude(b, 1000.0, 44100.0);
        if (c.cut)
            EXPECT_LT(m, 0.01f) << c.lines;
        else
            EXPECT_NEAR(m, 1.0f, 1e-4f) << c.lines;
    }
}

TEST(QelEqualizer, OnOffCrossfadesToTheDryInputThenRestartsFromSilence)
{
    ModuleBench b(create_qel_equalizer("44100 512 eq"));
    load_lines(b.m, " gain 2\n");
    run(b, {std::vector<float>(512, 1.0f)});
    b.set(65535, MESSAGE_VALUE, 0.0f);
    // Output 1 + k with the gain 2 on a flat cascade; k falls 1/400 per control tick.
    const std::vector<float> fade = run(b, {std::vector<float>(4608, 1.0f)})[0];
    EXPECT_EQ(fade[0], 2.0f);
    EXPECT_NEAR(fade[2000], 1.5f, 0.01f);
    EXPECT_GT(fade[3997], 1.0f);
    EXPECT_EQ(fade[3998], 1.0f);
    EXPECT_EQ(fade.back(), 1.0f); // the gain does not act while off

    // A shelf that rang before the fade is silent when it comes back, as in a fresh module.
    ModuleBench c(create_qel_equalizer("44100 512 eq"));
    load_lines(c.m, " low_gain 15\n low_freq 200\n");
    run(c, {sine(150.0, 44100.0, 2048)});
    c.set(65535, MESSAGE_VALUE, 0.0f);
    run(c, {sine(150.0, 44100.0, 4608)});
    ModuleBench fresh(create_qel_equalizer("44100 512 eq"));
    const std::string back_on = " low_gain 15\n low_freq 200\n on_off 1\n";
    load_lines(c.m, back_on);
    load_lines(fresh.m, back_on);
    const std::vector<float> probe = sine(150.0, 44100.0, 1024);
    EXPECT_EQ(run(c, {probe})[0], run(fresh, {probe})[0]);
}

TEST(QelEqualizer, ModulatedQIsTenWhenSnappedAndUpTo150WhenGliding)
{
    const double probe = 1040.0;
    // mid1 at 1000 Hz, +15 dB, Q 2.8 x 2^3 = 22.4 by its auto-modulator (id 24 + 2743).
    ModuleBench snapped(create_qel_equalizer("44100 512 eq"));
    load_lines(snapped.m, " mid1_gain 15\n mid1_Q 2.8\n mid1_Q_auto_modulator 3\n");
    EXPECT_NEAR(magnitude(snapped, probe, 44100.0),
                cookbook_magnitude(3, 15, 1000, 10, 44100, probe), 0.01);

    ModuleBench glided(create_qel_equalizer("44100 512 eq"));
    run(glided, {std::vector<float>(512, 0.0f)});
    glided.set(20, MESSAGE_VALUE, 15.0f);
    glided.set(24, MESSAGE_VALUE, 2.8f);
    glided.set(2767, MESSAGE_VALUE, 3.0f);
    run(glided, {std::vector<float>(8192, 0.0f)});
    EXPECT_NEAR(magnitude(glided, probe, 44100.0),
                cookbook_magnitude(3, 15, 1000, 2.8 * 8, 44100, probe), 0.01);
}

// A Q glided to 0 would make alpha infinite and every coefficient no number: it stops at 0.01.
TEST(QelEqualizer, GlidingQDrivenToZeroStopsAtAFloorInsteadOfTurningTheFilterToNaN)
{
    ModuleBench b(create_qel_equalizer("44100 512 eq"));
    run(b, {std::vector<float>(512, 0.0f)});
    b.set(20, MESSAGE_VALUE, 15.0f);     // mid1_gain
    b.set(2767, MESSAGE_VALUE, -200.0f); // mid1_Q x 2^-200: 0 in single precision
    const std::vector<float> glide = run(b, {sine(300.0, 44100.0, 8192)})[0];
    for (size_t i = 0; i < glide.size(); ++i)
        ASSERT_TRUE(isfinite(glide[i])) << i;
    // Q 0.01: a bell so wide that 300 Hz gets nearly the whole 15 dB.
    EXPECT_NEAR(magnitude(b, 300.0, 44100.0), cookbook_magnitude(3, 15, 1000, 0.01, 44100, 300),
                0.01);
}

TEST(QelEqualizer, DetectorAndKneeSwitchesLeaveTheSoundAlone)
{
    ModuleBench a(create_qel_equalizer("44100 512 eq"));
    ModuleBench b(create_qel_equalizer("44100 512 eq"));
    const std::string shaped = " low_gain 9\n high_gain -6\n mid1_gain 4\n";
    load_lines(a.m, shaped);
    load_lines(b.m, shaped);
    const std::vector<float> in = sine(300.0, 44100.0, 2048);
    run(a, {in});
    run(b, {in});
    a.set(50, MESSAGE_VALUE, 1.0f); // rms_on
    a.set(52, MESSAGE_VALUE, 1.0f); // soft_knee_on: a redesign of the same sections
    EXPECT_EQ(run(a, {in})[0], run(b, {in})[0]);
}
