// The channel strip: its parameters, a neutral default, the three stage orders, the crossfade
// when the order changes, and the frequency ceiling of its high-pass.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{

// The compressor's gain on a steady detector input x at ratio 16, threshold -12 dB.
double steady_gain(double x)
{
    return pow(10.0 * x * pow(10.0, 0.6), 1.0 / 16.0 - 1.0);
}

// Halving equaliser and hard compressor, so each order gives its own level.
const std::string strip = " eq_gain 0.5\n comp_ratio 16\n comp_threshold -12\n";

std::string switches(int pre, int side_chain)
{
    return " pre " + std::to_string(pre) + "\n side_chain " + std::to_string(side_chain) + "\n";
}

} // namespace

TEST(QelEqComp, ParametersInRegistrationOrderAndCreationText)
{
    ModuleBench b(create_qel_eq_comp("44100 512 strip"));
    ASSERT_NE(b.m, nullptr);
    EXPECT_STREQ(b.m->type_name, "qel_eq_comp");
    EXPECT_EQ(b.m->num_inputs, 2);
    EXPECT_EQ(b.m->num_outputs, 2);
    std::vector<int> ids;
    for (t_param_node *node = b.m->params->first; node != nullptr; node = node->next)
        ids.push_back(node->parameter->getIndex());
    EXPECT_EQ(ids,
              (std::vector<int>{107,  108, 2851, 109, 2852, 110, 2853, 114,  2857, 115,  2858, 140,
                                2883, 144, 2887, 145, 2888, 120, 2863, 122,  2865, 124,  2867, 130,
                                2873, 132, 2875, 134, 2877, 160, 161,  2904, 162,  2905, 199,  153,
                                2896, 210, 2953, 211, 2954, 212, 2955, 213,  2956, 214,  2957, 230,
                                2973, 222, 224,  232, 2975, 299, 10,   11}));
    // Without the rate or the name there is no module rather than a nameless one.
    for (const char *text : {"", "44100 512", "rate 512 strip"})
        EXPECT_EQ(create_qel_eq_comp(text), nullptr) << text;
}

TEST(QelEqComp, DefaultsPassStereoAudioWithinAnUlp)
{
    ModuleBench b(create_qel_eq_comp("44100 512 strip"));
    const std::vector<float> l = sine(440.0, 44100.0, 4096, 0.9), r = sine(97.0, 44100.0, 4096);
    const std::vector<std::vector<float>> out = run(b, {l, r});
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_NEAR(out[0][i], l[i], 2.4e-7f * fabsf(l[i])) << i;
        ASSERT_NEAR(out[1][i], r[i], 2.4e-7f * fabsf(r[i])) << i;
    }
}

TEST(QelEqComp, StageOrderDecidesWhatIsHeardAndWhatIsDetected)
{
    const struct
    {
        int pre, side_chain;
        double expected; // for a steady input of 0.5
    } cases[] = {
        {0, 0, 0.25 * steady_gain(0.25)},     // equalised, then compressed by itself
        {1, 0, 0.5 * steady_gain(0.5) * 0.5}, // compressed, then equalised
        {0, 1, 0.5 * steady_gain(0.25)},      // dry audio, equalised detector
        {1, 1, 0.5 * steady_gain(0.5) * 0.5}, // with pre on the side chain is not consulted
    };
    for (const auto &c : cases)
    {
        ModuleBench b(create_qel_eq_comp("44100 512 strip"));
        load_lines(b.m, strip + switches(c.pre, c.side_chain));
        const std::vector<float> in(44100, 0.5f);
        const std::vector<std::vector<float>> out = run(b, {in, in});
        EXPECT_NEAR(out[0].back(), c.expected, 1e-4 * c.expected)
            << "pre " << c.pre << " side chain " << c.side_chain;
        EXPECT_EQ(out[0].back(), out[1].back());
    }
}

TEST(QelEqComp, ChangedOrderFadesTheOldPathOutAndTheNewOneIn)
{
    ModuleBench changed(create_qel_eq_comp("44100 512 a"));
    ModuleBench kept(create_qel_eq_comp("44100 512 b"));
    ModuleBench fresh(create_qel_eq_comp("44100 512 c"));
    load_lines(changed.m, strip);
    load_lines(kept.m, strip);
    load_lines(fresh.m, strip + switches(1, 0));
    const std::vector<float> warm = sine(300.0, 44100.0, 64 * 40);
    run(changed, {warm, warm}, 64);
    run(kept, {warm, warm}, 64);
    changed.set(10, MESSAGE_VALUE, 1.0f); // pre
    const std::vector<float> block = sine(300.0, 44100.0, 64);
    const std::vector<float> old_way = run(kept, {block, block}, 64)[0];
    const std::vector<float> out = run(changed, {block, block}, 64)[0];
    const std::vector<float> second(block.begin() + 32, block.end());
    const std::vector<float> new_way = run(fresh, {second, second}, 32)[0];
    for (int j = 0; j < 32; ++j)
        EXPECT_FLOAT_EQ(out[(size_t)j], old_way[(size_t)j] * (1.0f - (float)j / 32.0f)) << j;
    EXPECT_EQ(out[32], 0.0f);
    for (int j = 33; j < 64; ++j)
        EXPECT_FLOAT_EQ(out[(size_t)j], new_way[(size_t)j - 32] * ((float)(j - 32) / 32.0f)) << j;
    // The next block runs the new way whole.
    EXPECT_NE(run(changed, {block, block}, 64)[0][5], 0.0f);

    // A one-frame block with a change is the fade's zero.
    changed.set(10, MESSAGE_VALUE, 0.0f);
    EXPECT_EQ(run(changed, {{0.5f}, {0.5f}}, 1)[0][0], 0.0f);
}

TEST(QelEqComp, SideChainWithPreOnLeavesNoLastingChange)
{
    ModuleBench toggled(create_qel_eq_comp("44100 512 a"));
    ModuleBench steady(create_qel_eq_comp("44100 512 b"));
    load_lines(toggled.m, strip + switches(1, 0));
    load_lines(steady.m, strip + switches(1, 0));
    const std::vector<float> in(8192, 0.5f);
    run(toggled, {in, in});
    run(steady, {in, in});
    toggled.set(11, MESSAGE_VALUE, 1.0f); // side_chain
    const std::vector<float> a = run(toggled, {in, in})[0];
    const std::vector<float> b = run(steady, {in, in})[0];
    EXPECT_EQ(a[256], 0.0f); // the crossfade block passes through silence
    EXPECT_NEAR(a.back(), b.back(), 1e-6f);
}

TEST(QelEqComp, HighpassFrequencyIsHeldBelowHalfTheRate)
{
    ModuleBench b(create_qel_eq_comp("44100 512 strip"));
    load_lines(b.m, " eq_highpass_on 1\n eq_highpass_freq 200000\n");
    const std::vector<float> in = sine(21609.0, 44100.0, 44100);
    const std::vector<std::vector<float>> out = run(b, {in, in});
    EXPECT_NEAR(peak_from(out[0], 22050), 0.7f, 3e-3f); // Q at the corner
    EXPECT_NEAR(peak_from(out[1], 22050), 0.7f, 3e-3f);
}
