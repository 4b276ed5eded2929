// The inverter, the sample and hold and the panpot: sign flips, gate edges at 0.1, the hold
// button, the pan law's numbers with its 101-sample updates and 100-sample ramps.
#include "modules/effects/creators.h"
#include "tests/modules/effects/qel_effects_rig.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

TEST(Inverter, FlipsTheSignBitAlsoInPlace)
{
    ModuleBench b(create_inverter("44100 512 inv"));
    ASSERT_NE(b.m, nullptr);
    const std::vector<float> in = {0.0f, -0.0f, -1.0f, 0.5f, INFINITY};
    const std::vector<float> out = run(b, {in})[0];
    const std::vector<float> expected = {-0.0f, 0.0f, 1.0f, -0.5f, -INFINITY};
    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_EQ(out[i], expected[i]) << i;
        EXPECT_EQ(signbit(out[i]), signbit(expected[i])) << i;
    }
    b.m->signals[2] = b.in[0].data(); // the output on the input's buffer
    b.input(1, in);
    b.process((int)in.size());
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(signbit(b.in[0][i]), signbit(expected[i])) << i;
    b.m->tick(b.m);
    EXPECT_EQ(b.in[0][0], 0.0f);
    EXPECT_FALSE(signbit(b.in[0][0]));
}

TEST(Hold, SamplesOnRisesAboveTheThresholdAndHoldsByHand)
{
    // The text graph hosts write: rate, buffer size, name.
    ModuleBench b(create_hold("44100 1024 sh"));
    ASSERT_NE(b.m, nullptr);
    EXPECT_STREQ(b.m->name, "sh");
    // A gate exactly at 0.1 neither rises nor falls; a gate held high samples once.
    const std::vector<float> gate = {0.0f, 0.1f, 1.0f, 1.0f, 0.1f, 1.0f, 0.0f, 1.0f, 1.0f};
    const std::vector<float> signal = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(run(b, {gate, signal})[0], (std::vector<float>{0, 0, 3, 3, 3, 3, 3, 8, 8}));
    // The button takes the next sample and holds it across gate rises until it is off.
    b.set(1, MESSAGE_MIDI_INT, 1.0f);
    EXPECT_EQ(b.get(1).second.value.i, 1);
    EXPECT_EQ(run(b, {{0, 1, 0, 1}, {20, 21, 22, 23}})[0], (std::vector<float>{20, 20, 20, 20}));
    b.set(1, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(run(b, {{1, 0, 1}, {30, 31, 32}})[0], (std::vector<float>{20, 20, 32}));
    EXPECT_EQ(b.get(1).second.value.i, 0);
    EXPECT_EQ(b.get(2).first, 1);
    EXPECT_EQ(saved_state(b.m), "");
}

TEST(Panpot, CubicLawAfterTheFirstUpdateAndRamp)
{
    const struct
    {
        const char *text;
        float left, right;
    } cases[] = {{"44100 512 0 0 pan", 0.9743092f, 0.0f},
                 {"44100 512 0.5 0 pan", 0.8525207f, 0.8525207f},
                 {"44100 512 1 0 pan", 0.0f, 0.9743092f}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_panpot(c.text));
        ASSERT_NE(b.m, nullptr);
        const auto out = run(b, {std::vector<float>(400, 1.0f), std::vector<float>(400, 0.0f)});
        for (size_t i = 0; i < 100; ++i)
            ASSERT_EQ(out[0][i] + out[1][i], 0.0f) << i;
        EXPECT_NEAR(out[0][150], c.left * 0.51f, 1e-5f) << c.text;
        EXPECT_NEAR(out[0][300], c.left, 1e-6f) << c.text;
        EXPECT_NEAR(out[1][300], c.right, 1e-6f) << c.text;
    }
    ModuleBench kept(create_panpot("44100 512 0.25 0 pan"));
    EXPECT_EQ(kept.get(1).second.value.i, 32);
    EXPECT_EQ(saved_state(kept.m), " angle        0.25\n modulation   0\n");
}

TEST(Panpot, ModulationCountsOnlyAtTheUpdateSamples)
{
    // Updates at samples 100, 201, 302...: a modulation input that differs elsewhere changes
    // nothing; one beyond the law's range is held to it, and one that is no number keeps the gains.
    std::vector<float> steady(1000, 0.2f), jumpy(1000, -0.9f);
    for (size_t i = 100; i < jumpy.size(); i += 101)
        jumpy[i] = 0.2f;
    std::vector<std::vector<float>> outs;
    for (const std::vector<float> *mod : {&steady, &jumpy})
    {
        ModuleBench b(create_panpot("44100 512 0.25 0 pan"));
        b.set(2, MESSAGE_MIDI_INT, 127.0f);
        outs.push_back(run(b, {std::vector<float>(1000, 1.0f), *mod})[1]);
    }
    EXPECT_EQ(outs[0], outs[1]);
    ModuleBench b(create_panpot("44100 512 0.25 0 pan"));
    b.set(2, MESSAGE_MIDI_INT, 127.0f);
    std::vector<float> mod(1000, 50.0f);
    const auto far = run(b, {std::vector<float>(1000, 1.0f), mod});
    EXPECT_NEAR(far[1][400], 0.9743092f, 1e-6f);
    EXPECT_NEAR(far[0][400], 0.0f, 1e-6f);
    mod.assign(1000, NAN);
    const auto none = run(b, {std::vector<float>(1000, 1.0f), mod});
    for (float y : none[1])
        ASSERT_NEAR(y, 0.9743092f, 1e-6f);
}
