// Tube, tube4, the tube reverb and the internal resonator: their bores from the creation texts,
// impulse responses against the reflection and damping numbers, the damping mapping, its state
// line and the creation texts refused.
#include "modules/wave_guide/creators.h"
#include "modules/wave_guide/waveguide_module.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <string.h>
#include <vector>

namespace
{
t_resonator &network(ModuleBench &b)
{
    return ((t_waveguide *)b.m)->network;
}

std::vector<float> impulse(size_t n)
{
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    return x;
}

// The frames at which the response is not 0.
std::vector<size_t> nonzero(const std::vector<float> &y)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] != 0.0f)
            at.push_back(i);
    return at;
}
} // namespace

TEST(Tube, BoreFromLengthAndRate)
{
    struct Case
    {
        const char *text;
        int cells;
    } cases[] = {{"44100 512 0.01 1 0 t", 258}, {"44100 512 0.01 0.01 0 t", 4}};
    for (const Case &c : cases)
    {
        ModuleBench b(create_tube(c.text));
        ASSERT_NE(nullptr, b.m) << c.text;
        EXPECT_EQ(c.cells, network(b).cylinders[0].line->count) << c.text;
        EXPECT_STREQ("tube", b.m->type_name);
        EXPECT_STREQ("t", b.m->name);
        EXPECT_EQ(0.0f, network(b).loss);
    }
    ModuleBench one(create_tube("44100 512 0.01 0.01 0 t"));
    const std::vector<float> y = run(one, {impulse(16)})[0];
    EXPECT_EQ(std::vector<size_t>({1}), nonzero(y));
}

TEST(Tube, ClosedEndImpulseResponseWithDamping)
{
    struct Case
    {
        int damping_midi; // -1: the damping set straight to 0.5
        std::vector<std::pair<size_t, float>> peaks;
    } cases[] = {{0, {{128, 0.99f}}},
                 {-1, {{128, 0.99f}, {384, -0.49005f}, {640, 0.2425748f}, {896, -0.1200745f}}}};
    for (const Case &c : cases)
    {
        ModuleBench b(create_tube("44100 512 0.01 1 0 t"));
        ASSERT_NE(nullptr, b.m);
        if (c.damping_midi < 0)
            load_lines(b.m, "damping_coef 0.5");
        const std::vector<float> y = run(b, {impulse(1000)})[0];
        std::vector<size_t> expected_at;
        for (const auto &p : c.peaks)
        {
            EXPECT_NEAR(p.second, y[p.first], 2e-7f) << p.first;
            expected_at.push_back(p.first);
        }
        EXPECT_EQ(expected_at, nonzero(y));
    }
}

TEST(Tube, EndingTypeZeroIsClosedAnyOtherOpen)
{
    for (const char *text :
         {"44100 512 0.01 1 1 t", "44100 512 0.01 1 7 t", "44100 512 0.01 1 -1 t"})
    {
        ModuleBench b(create_tube(text));
        ASSERT_NE(nullptr, b.m);
        EXPECT_EQ(ending_reflect, network(b).endings[0].step) << text;
        const std::vector<float> y = run(b, {std::vector<float>(2000, 1.0f)})[0];
        EXPECT_LT(y[1999], -0.9f) << text; // a constant comes back inverted
    }
    ModuleBench closed(create_tube("44100 512 0.01 1 0 t"));
    EXPECT_EQ(delay_node_feedback_step, network(closed).endings[0].step);
}

TEST(WaveguideDamping, SetGetAndState)
{
    struct Case
    {
        int set;
        float coefficient;
        int get;
    } cases[] = {{0, 0.0f, 0}, {64, 0.7113950f, 63}, {127, 0.9999000f, 125}, {1, 0.0123671f, 0}};
    for (const Case &c : cases)
    {
        ModuleBench b(create_tube("44100 512 0.01 1 0 t"));
        b.set(WAVEGUIDE_DAMPING, MESSAGE_MIDI_INT, (float)c.set);
        EXPECT_NEAR(c.coefficient, network(b).loss, 1e-6f) << c.set;
        EXPECT_EQ(c.get, b.get(WAVEGUIDE_DAMPING).second.value.i) << c.set;
        b.set(WAVEGUIDE_DAMPING, MESSAGE_MIDI_FLOAT, (float)c.set);
        EXPECT_NEAR(c.coefficient, network(b).loss, 1e-6f) << c.set;
    }
    ModuleBench b(create_tube("44100 512 0.01 1 0 t"));
    EXPECT_EQ(1, b.get(2).first);
    b.set(WAVEGUIDE_DAMPING, MESSAGE_MIDI_INT, 64.0f);
    b.set(WAVEGUIDE_DAMPING, MESSAGE_MIDI_FLOAT, NAN); // no number: kept
    b.set(2, MESSAGE_MIDI_INT, 0.0f);                  // not the damping: kept
    EXPECT_NEAR(0.7113950f, network(b).loss, 1e-6f);
    struct Load
    {
        const char *lines;
        float before, after;
    } loads[] = {{"damping_coef 0.5", 0.0f, 0.5f},  {"other 3 damping_coef 0.25", 0.5f, 0.25f},
                 {"damping_coef 0", 0.0f, 0.0f},    {"damping_coef 0", 0.7f, 0.0f},
                 {"damping_coef 1.5", 0.7f, 0.7f},  {"damping_coef nan", 0.7f, 0.7f},
                 {"damping_coef -0.1", 0.7f, 0.7f}, {"damping_coef 0.700001", 0.7f, 0.7f}};
    for (const Load &l : loads)
    {
        network(b).loss = l.before;
        load_lines(b.m, l.lines);
        EXPECT_EQ(l.after, network(b).loss) << l.lines;
    }
    network(b).loss = 0.5f;
    EXPECT_EQ(" damping_coef 0.5\n", saved_state(b.m));
}

TEST(Tube4, DefaultsBehaveAsOneLongTubeWithGainThree)
{
    ModuleBench b(create_tube4("44100 512 0.01 0.5 0.01 0.5 0.01 0.5 0.01 0.5 0 t4"));
    ASSERT_NE(nullptr, b.m);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_EQ(1, network(b).nodes[j].mode);
        EXPECT_EQ(0.0f, network(b).nodes[j].k);
    }
    const std::vector<float> y = run(b, {impulse(1200)})[0];
    EXPECT_EQ(std::vector<size_t>({256}), nonzero(y));
    EXPECT_NEAR(3.0f * 0.99f, y[256], 1e-6f);
    ModuleBench k(create_tube4("44100 512 0.02 0.5 0.01 0.5 0.01 0.5 0.01 0.5 1 t4"));
    ASSERT_NE(nullptr, k.m);
    EXPECT_NEAR(0.6f, network(k).nodes[0].k, 1e-6f);
}

TEST(TubeReverb, DefaultsAndTheDirectSound)
{
    ModuleBench b(create_reverb("44100 512 0.01 3 0.01 5 0.01 7 rev"));
    ASSERT_NE(nullptr, b.m);
    const int delays[] = {385, 641, 898};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(2 * delays[k] + 2, network(b).cylinders[k].line->count);
        EXPECT_NEAR(2.0f / 3.0f, network(b).nodes[0].branches[k].scatter, 1e-6f);
    }
    EXPECT_EQ(node_scatter_flow_input, network(b).nodes[0].step);
    const std::vector<float> x = sine(440.0, 44100.0, 3000);
    const std::vector<float> y = run(b, {x})[0];
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(x[i], y[i], 1e-6f) << i; // damping 0: only the endings' offset comes back
    ModuleBench damped(create_reverb("44100 512 0.01 3 0.01 5 0.01 7 rev"));
    damped.set(WAVEGUIDE_DAMPING, MESSAGE_MIDI_INT, 100.0f);
    const std::vector<float> r = run(damped, {impulse(4000)})[0];
    EXPECT_EQ(1.0f, r[0]);
    EXPECT_NE(0.0f, peak_from(r, 700)); // the tubes answer
}

TEST(ResonatorModule, OneBorePerPortWithEmptyRows)
{
    ModuleBench b(create_resonator_module("44100 1024 2 1 organ"));
    ASSERT_NE(nullptr, b.m);
    const t_resonator &r = network(b);
    ASSERT_EQ(2, r.cylinder_count);
    ASSERT_EQ(2, r.ending_count);
    ASSERT_EQ(2, r.input_count);
    ASSERT_EQ(1, r.output_count);
    EXPECT_EQ(0, r.node_count);
    for (int k = 0; k < 2; ++k)
    {
        const char *name = k == 0 ? "init1" : "init2";
        EXPECT_STREQ(name, r.cylinders[k].name);
        EXPECT_STREQ(name, r.endings[k].name);
        EXPECT_STREQ(name, r.inputs[k].name);
        EXPECT_EQ(78, r.cylinders[k].line->count);
    }
    EXPECT_STREQ("init1", r.outputs[0].name);
    EXPECT_EQ(128, r.row_count);
    EXPECT_EQ(128, r.rows[127].index);
    EXPECT_EQ(0.8f, r.loss);
    EXPECT_STREQ("resonator", b.m->type_name);
    const std::vector<float> y = run(b, {std::vector<float>(600, 0.0f), sine(200, 44100, 600)})[0];
    EXPECT_LT(peak_from(y, 0), 1e-5f); // the output listens to the first bore only
}

TEST(WaveguideCreation, TextsThatDescribeNoBoreGiveNoModule)
{
    const char *texts[] = {
        "44100 512 0.01 1 t",      // tube: the ending type missing
        "44100 512 0 1 0 t",       // no radius
        "44100 512 -0.01 1 0 t",   // negative radius
        "44100 512 inf 1 0 t",     // infinite radius
        "44100 512 0.01 -1 0 t",   // negative length
        "44100 512 0.01 1e30 0 t", // cell count beyond an int
        "0 512 0.01 1 0 t",        // no rate
    };
    for (const char *text : texts)
        EXPECT_EQ(nullptr, create_tube(text)) << text;
    EXPECT_EQ(nullptr, create_tube(nullptr));
    EXPECT_EQ(nullptr, create_tube4("44100 512 0.01 0.5 0.01 0.5 0 0.5 0.01 0.5 0 t4"));
    EXPECT_EQ(nullptr, create_tube4("44100 512 0.01 0.5 0.01 0.5 0.01 0.5 0.01 0 t4"));
    EXPECT_EQ(nullptr, create_reverb("44100 512 0.01 3 0.01 5 0.01 -7 rev"));
    EXPECT_EQ(nullptr, create_reverb("44100 512 0.01 3 0.01 5 nan 7 rev"));
    EXPECT_EQ(nullptr, create_resonator_module("44100 512 -1 1 r"));
    EXPECT_EQ(nullptr, create_resonator_module("44100 512 0 0 r"));
    EXPECT_EQ(nullptr, create_resonator_module("-44100 512 1 1 r"));
    // The name is read up to 63 characters.
    const std::string longer = "44100 512 0.01 1 0 " + std::string(80, 'n');
    ModuleBench b(create_tube(longer.c_str()));
    ASSERT_NE(nullptr, b.m);
    EXPECT_EQ(63u, strlen(b.m->name));
}

// The tube and tube4 blocks hold their positions in locals; a twin stepped element by element
// must come out sample for sample the same, through a damping change, for open and closed ends,
// a zero-length section (its ends share their cells) and a 1-cell delay.
TEST(TubeChain, BlocksMatchSteppingEveryElement)
{
    const char *texts[] = {
        "44100 512 0.01 1 1 t",
        "44100 512 0.01 0.3 0 t",
        "44100 512 0.01 0 1 t",
        "44100 512 0.01 0.5 0.01 0.5 0.01 0.5 0.01 0.5 1 t4",
        "44100 512 0.02 0.3 0.01 0 0.015 0.01 0.005 0.2 0 t4",
    };
    for (const char *text : texts)
    {
        const bool four = strstr(text, "t4") != nullptr;
        ModuleBench fast(four ? create_tube4(text) : create_tube(text));
        ModuleBench twin(four ? create_tube4(text) : create_tube(text));
        ASSERT_NE(nullptr, fast.m) << text;
        for (int block = 0; block < 6; ++block)
        {
            if (block == 2)
                for (ModuleBench *b : {&fast, &twin})
                    b->set(1, MESSAGE_MIDI_INT, 90.0f);
            for (int i = 0; i < 512; ++i)
                fast.in[0][(size_t)i] = block < 2 ? sinf(0.05f * (float)i) : 0.0f;
            fast.process(300);
            for (int i = 0; i < 300; ++i)
            {
                const float y =
                    waveguide_frame(&network(twin), fast.in[0][(size_t)i]) * (four ? 3.0f : 1.0f);
                ASSERT_EQ(y, fast.out[0][(size_t)i])
                    << text << " block " << block << " frame " << i;
            }
        }
        // The blocks leave every position where the steps would: stepping the block-run twin
        // element by element now goes on as the block loop of the other.
        std::vector<float> click(512, 0.0f);
        click[0] = 1.0f;
        std::copy(click.begin(), click.end(), twin.in[0].begin());
        twin.process(512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(waveguide_frame(&network(fast), click[(size_t)i]) * (four ? 3.0f : 1.0f),
                      twin.out[0][(size_t)i])
                << text << " after the blocks, frame " << i;
    }
}
