// The gain mixers: sums, constant-power pans, 10 ms ramps, clamped auto-modulated gains and the
// mallet mixer's defaults.
#include "modular/type_repository_interfaces.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/MalletPostPolyphonyMixer.h"
#include "modules/effects/MixerWithGain2.h"
#include "modules/effects/MixerWithGain3.h"
#include "modules/effects/MixerWithGain4.h"
#include "modules/effects/StereoMixerWithGain2.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Input k (1-based) holds the constant values[k - 1], for the inputs the module has.
void hold(ModuleBench &t, const std::vector<float> &values)
{
    // Both bounds count: a two-input mixer takes only the first two of four values, and a shorter
    // list leaves the remaining inputs as they were.
    for (size_t k = 0; k < values.size() && k < t.in.size(); ++k)
        std::fill(t.in[k].begin(), t.in[k].end(), values[k]);
}
} // namespace

TEST(GainMixers, MonoMixersSumTheirGainedInputs)
{
    // The modulator ids run in step with the inputs, 2744 for input 1 up to 2747 for input 4, and
    // each value is added to that input's gain. So 2745 at 0.5 gives 1 + 2 * 1.5 + 4 = 8, and 2747
    // at -5 holds the gain of input 4 at 0, which leaves 1 + 2 + 4 = 7.
    const struct
    {
        // Serves both as the expected type_name and as the label of a failure.
        const char *what;
        module_creator create;
        std::vector<std::pair<int, float>> gains; // plain values by id
        float expected;                           // inputs hold 1, 2, 4, 8
    } cases[] = {
        {"mixer_with_gain_2", create_standard_module<MixerWithGain2>, {}, 3.0f},
        {"mixer_with_gain_2", create_standard_module<MixerWithGain2>, {{2, 0.5f}}, 2.0f},
        {"mixer_with_gain_3", create_standard_module<MixerWithGain3>, {}, 7.0f},
        {"mixer_with_gain_3", create_standard_module<MixerWithGain3>, {{3, 0.25f}}, 4.0f},
        // An auto-modulator of -2 on a gain of 1 silences that input rather than inverting it.
        {"mixer_with_gain_3", create_standard_module<MixerWithGain3>, {{2744, -2.0f}}, 6.0f},
        {"mixer_with_gain_3", create_standard_module<MixerWithGain3>, {{2745, 0.5f}}, 8.0f},
        {"mixer_with_gain_4", create_standard_module<MixerWithGain4>, {}, 15.0f},
        {"mixer_with_gain_4", create_standard_module<MixerWithGain4>, {{2747, -5.0f}}, 7.0f},
    };
    for (const auto &c : cases)
    {
        // A new module for each row, so that no gain of an earlier row carries over.
        ModuleBench t(c.create("44100 1024 mx"));
        ASSERT_NE(t.m, nullptr) << c.what;
        EXPECT_STREQ(t.m->type_name, c.what);
        hold(t, {1.0f, 2.0f, 4.0f, 8.0f});
        for (const auto &[id, value] : c.gains)
            t.set(id, MESSAGE_VALUE, value);
        // The reset puts the gains at their targets at once. Without it the 10 ms glide, 441
        // frames long, would still be under way at frame 63.
        t.m->reset(t.m);
        t.process(64);
        // Exact comparison works because the inputs, gains and sums here are all exactly
        // representable as floats.
        EXPECT_EQ(t.out[0][0], c.expected) << c.what;
        EXPECT_EQ(t.out[0][63], c.expected) << c.what;
    }
}

TEST(GainMixers, AGainChangeGlidesOver10Ms)
{
    for (module_creator create :
         {create_standard_module<MixerWithGain2>, create_standard_module<MixerWithGain3>,
          create_standard_module<StereoMixerWithGain2>})
    {
        ModuleBench t(create("44100 1024 mx"));
        // Only input 1 sounds, so the output traces the curve of its gain.
        hold(t, {1.0f, 0.0f, 0.0f, 0.0f});
        t.set(1, MESSAGE_VALUE, 0.0f);
        // No reset before this, or there would be no glide to see. One block of 512 frames holds
        // the whole ramp of 441.
        t.process(512);
        // Measured rather than taken as 1, because the stereo mixer's centre pan already scales
        // input 1 by about 0.707.
        const float first = t.out[0][0];
        EXPECT_GT(first, 0.0f) << t.m->type_name;
        // One ramp step is first / 441, at least 0.0016 here, so a ramp displaced by a single
        // frame would miss this tolerance.
        EXPECT_NEAR(t.out[0][220], first * (1.0f - 220.0f / 441.0f), 1e-3f) << t.m->type_name;
        EXPECT_GT(t.out[0][440], 0.0f) << t.m->type_name;
        EXPECT_EQ(t.out[0][441], 0.0f) << t.m->type_name;
    }
}

TEST(GainMixers, StereoMixerPansWithConstantPower)
{
    // The pan moves the pair of inputs 1 and 2. At the centre each side gets the square root of
    // 1/2, whose squares add up to 1. At either end one input passes at full level and the other
    // is silent. Inputs 3 and 4 are a second pair that pan1 leaves at its centre.
    const struct
    {
        float pan1;
        std::vector<float> inputs;
        float left, right;
    } cases[] = {
        {0.0f, {1.0f, 0.0f, 0.0f, 0.0f}, 0.70710677f, 0.0f}, // input 1 feeds the left only
        {0.0f, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 0.70710677f},
        {-1.0f, {1.0f, 1.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
        {1.0f, {1.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 1.0f}, // input 1 silenced, input 2 to the right
        {0.0f, {0.0f, 0.0f, 1.0f, 1.0f}, 0.70710677f, 0.70710677f},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_standard_module<StereoMixerWithGain2>("44100 1024 sm"));
        hold(t, c.inputs);
        t.set(StereoMixerWithGain2::pan1Id, MESSAGE_VALUE, c.pan1);
        t.m->reset(t.m);
        t.process(32);
        EXPECT_NEAR(t.out[0][31], c.left, 1e-6f) << c.pan1 << ' ' << c.inputs[0];
        EXPECT_NEAR(t.out[1][31], c.right, 1e-6f) << c.pan1 << ' ' << c.inputs[0];
    }
    ModuleBench t(create_standard_module<StereoMixerWithGain2>("44100 1024 sm"));
    hold(t, {1.0f, 1.0f, 1.0f, 1.0f});
    t.set(StereoMixerWithGain2::masterId, MESSAGE_VALUE, 0.5f);
    t.set(StereoMixerWithGain2::gain2Id, MESSAGE_VALUE, 2.0f);
    t.m->reset(t.m);
    t.process(8);
    // Left is input 1 at 0.7071 plus input 3 at 2 * 0.7071, halved by the master: about 1.0607.
    EXPECT_NEAR(t.out[0][7], (0.70710677f + 2.0f * 0.70710677f) * 0.5f, 1e-6f);
}

TEST(GainMixers, MalletMixerPassesOnlyTheResonatorByDefault)
{
    ModuleBench t(create_standard_module<MalletPostPolyphonyMixer>("44100 1024 mm"));
    hold(t, {1.0f, 2.0f, 4.0f, 8.0f});
    t.process(16);
    EXPECT_EQ(t.out[0][15], 1.0f);
    EXPECT_EQ(t.out[1][15], 2.0f);
    t.set(MalletPostPolyphonyMixer::malletGainId, MESSAGE_VALUE, 0.5f);
    t.set(MalletPostPolyphonyMixer::noiseGainId, MESSAGE_VALUE, 0.25f);
    t.set(MalletPostPolyphonyMixer::resonatorGainId, MESSAGE_VALUE, 0.0f);
    // The three gains glide together, and 442 frames make index 441 the first one at their
    // targets: 4 * 0.5 + 8 * 0.25 = 4, with nothing left of the resonator.
    t.process(442);
    EXPECT_EQ(t.out[0][441], 4.0f); // mallet and noise reach both sides
    EXPECT_EQ(t.out[1][441], 4.0f);
}
