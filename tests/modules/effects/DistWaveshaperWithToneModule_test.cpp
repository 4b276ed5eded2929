/*
 * Checks a distortion followed by a tone control and a dry/wet mix. The distortion part is
 * compared with a plain distortion module given the same settings, or with a shaper and DC blocker
 * run by hand; the tone part is compared with shelves that low_shelf and high_shelf design on a
 * RampedBiquad. Switching the distortion off while the tone still runs lets some tests see the
 * shelves alone. Settings arrive by two routes that behave differently: a message starts a glide,
 * while state text lands at once and clears the history.
 */
#include "modules/adapters/standard_module_adapter.h"
#include "modules/dsp/AsymWaveshapers.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/effects/DistWaveshaperModule.h"
#include "modules/effects/DistWaveshaperWithToneModule.h"
#include "tests/modules/effects/effect_signals.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int onOff = 65535, shape = 1, preGain = 3, tone = 100;

t_module *create(const char *text = "44100 512 dt")
{
    return create_standard_module<DistWaveshaperWithToneModule>(text);
}

std::vector<float> test_signal(int n, float amplitude)
{
    return two_sines(n, amplitude, 0.021f, 0.3f, 0.9f);
}

// Names left out of the text keep their values: the mix test loads shape, gain and bias first and
// then a text with only the mix. Each text passed here ends with a closing brace.
void load(t_module *m, const char *text)
{
    std::istringstream state(text);
    m->load_state(m, state);
}

// The two shelves at rate fs for a tone gain g: the low one cuts the bass, the high one the
// treble. The module designs both for every g and runs the one on g's side of 1.
void low_shelf(RampedBiquad &f, float g, float fs)
{
    // 628.31854 is pi * 200, so the corner lies at 200 Hz. The first two arguments weigh the input
    // and its predecessor, the last two the output and its predecessor. At 0 Hz the gain is 2ok /
    // (2k / o) = o * o = 1 / g, at half the rate 2 / 2 = 1, so g = 2 halves the bass and leaves
    // the top alone.
    const float k = tanf(628.31854f / fs), o = sqrtf(1 / g);
    f.setFirstOrderTargets(o * k + 1, o * k - 1, k / o + 1, k / o - 1);
}

void high_shelf(RampedBiquad &f, float g, float fs)
{
    // 9424.778 is pi * 3000. At 0 Hz the gain is 2k / 2k = 1 and at half the rate 2g / 2 = g, so g
    // = 0.5 halves the top and leaves the bass alone.
    const float k = tanf(9424.778f / fs) * sqrtf(g);
    f.setFirstOrderTargets(g + k, k - g, k + 1, k - 1);
}

// The 30 given to init is the glide length in samples, and snapToTargets skips that glide. A g of
// exactly 1 takes the high shelf, whose two sides are then equal, so it passes the input through.
RampedBiquad landed_shelf(float g)
{
    RampedBiquad f;
    f.init(44100, 30);
    (g > 1 ? low_shelf : high_shelf)(f, g, 44100);
    f.snapToTargets();
    return f;
}

// The filter is taken by value: a run starts from the caller's coefficients and history but does
// not advance them.
std::vector<float> filtered(RampedBiquad f, const std::vector<float> &x)
{
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = f.tickFirstOrder(x[i]);
    return y;
}
} // namespace

// With tone 1 the shelves stand aside: mix 1 is the plain distortion; the mix blends dry and wet,
// its auto-modulator added and the sum held to 0..1.
TEST(DistWaveshaperWithToneModule, ToneOneIsThePlainDistortionAndTheMixBlendsDryAndWet)
{
    // m is the mix after adding the modulator and clamping: 1 + 0.5 is held to 1, 0.5 - 1 to 0,
    // and 0.25 + 0.25 gives 0.5.
    const struct
    {
        const char *state;
        float m;
    } cases[] = {{" mix 1\n}\n", 1},
                 {" mix 0\n}\n", 0},
                 {" mix 1\n mix_auto_modulator 0.5\n}\n", 1},
                 {" mix 0.5\n mix_auto_modulator -1\n}\n", 0},
                 {" mix 0.25\n mix_auto_modulator 0.25\n}\n", 0.5f}};
    const std::vector<float> x = test_signal(1500, 0.7f);
    for (const auto &c : cases)
    {
        ModuleBench t(create());
        ModuleBench plain(create_standard_module<DistWaveshaperModule>("44100 512 dw"));
        ASSERT_NE(t.m, nullptr);
        EXPECT_STREQ(t.m->type_name, "dist_waveshaper_with_tone");
        // Both modules get the same distortion settings. The tone is not mentioned and stays at
        // its default, so the plain module's output can serve as the wet signal.
        for (t_module *m : {t.m, plain.m})
        {
            load(m, " shape 4\n oversampling 3\n pre_gain 6\n bias 0.03\n}\n");
        }
        load(t.m, c.state);
        const std::vector<float> got = render_blocks(t, x, 333);
        const std::vector<float> wet = render_blocks(plain, x, 333);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(got[i], c.m * wet[i] + (1 - c.m) * x[i]) << c.state << " sample " << i;
        if (c.m == 0)
        {
            EXPECT_EQ(got, x) << "mix 0 is the input exactly";
        }
    }
}

// A tone message glides the shelf over 30 samples with its history kept; the same value loaded
// from state text lands at once and clears the history. The tone runs while the switch is off.
TEST(DistWaveshaperWithToneModule, ToneGlidesByMessageAndJumpsFromStateTextEvenWhileOff)
{
    const std::vector<float> x = test_signal(600, 0.5f);
    const std::vector<float> before(x.begin(), x.begin() + 200), after(x.begin() + 200, x.end());
    // From 0.8, a g of 0.5 stays on the treble shelf, while 3.16228 crosses 1 and hands over to
    // the bass shelf.
    for (float g : {0.5f, 3.16228f})
    {
        ModuleBench glide(create());
        ModuleBench jump(create());
        for (t_module *m : {glide.m, jump.m})
        {
            load(m, " on_off 0\n tone 0.8\n}\n");
        }
        RampedBiquad high = landed_shelf(0.8f);
        const std::vector<float> head = render_blocks(glide, before);
        ASSERT_EQ(render_blocks(jump, before), head);
        EXPECT_EQ(head, filtered(high, before)) << "off, and still the treble shelf";
        // filtered worked on a copy, so high has to be run over the same 200 samples here to have
        // the history the module's treble shelf has by now.
        for (float v : before)
            high.tickFirstOrder(v);

        glide.set(tone, MESSAGE_VALUE, g);
        RampedBiquad low; // landed at 0.8 as well, and never run since
        low.init(44100, 30);
        low_shelf(low, 0.8f, 44100);
        low.snapToTargets();
        // New targets without a snap start the glide from the coefficients for 0.8. The treble
        // shelf brings its history along; the bass shelf starts with none, because it has not run
        // yet.
        RampedBiquad &shelf = g > 1 ? low : high;
        (g > 1 ? low_shelf : high_shelf)(shelf, g, 44100);
        const std::vector<float> glided = render_blocks(glide, after);
        const std::vector<float> want = filtered(shelf, after);
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_FLOAT_EQ(glided[i], want[i]) << g << " glide " << i;

        std::ostringstream text;
        // The stream prints six significant digits, which is enough for both values of g to read
        // back unchanged.
        text << " tone " << g << "\n}\n";
        load(jump.m, text.str().c_str());
        const std::vector<float> jumped = render_blocks(jump, after);
        const std::vector<float> wantJump = filtered(landed_shelf(g), after);
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_FLOAT_EQ(jumped[i], wantJump[i]) << g << " jump " << i;
        // Sample 5 lies inside the 30-sample glide, so the two routes must still differ there;
        // this keeps the test from passing if both of them jumped.
        EXPECT_NE(jumped[5], glided[5]);
    }
}

// A reset lands the shelves and clears their history, after the distortion's own reset.
TEST(DistWaveshaperWithToneModule, ResetLandsTheShelves)
{
    ModuleBench t(create());
    load(t.m, " on_off 0\n}\n");
    const std::vector<float> x = test_signal(300, 0.5f);
    // Gives the module some past before the tone changes, so that the comparison below fails if a
    // reset leaves history behind.
    render_blocks(t, x);
    t.set(tone, MESSAGE_VALUE, 2.0f);
    // The tone message has only set a glide going. The reset must end it before the first sample,
    // as the expected shelf is already landed and has an empty history.
    t.m->reset(t.m);
    const std::vector<float> out = render_blocks(t, x);
    const std::vector<float> want = filtered(landed_shelf(2.0f), x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], want[i]) << i;
}

// The rack's three presets: on, mix 1, tone 1, unity gains, no bias, the Malvane oversampler.
TEST(DistWaveshaperWithToneModule, TheRackPresetsPlayTheirShapers)
{
    const struct
    {
        const char *name;
        int shape;
        std::shared_ptr<Waveshaper> shaper;
    } presets[] = {
        {"Distortion2", 7, std::make_shared<Asym3Waveshaper<MalvaneOversampler4x, 4>>(7, 1)},
        {"Distortion3", 4,
         std::make_shared<Asym1Waveshaper<MalvaneOversampler4x, 4>>(-0.15f, 0.15f, -1, 1)},
        {"Distortion4", 3,
         std::make_shared<Asym2Waveshaper<MalvaneOversampler4x, 4>>(-0.8f, 0.8f, -1.03f, 0.96f, 1,
                                                                    5)},
    };
    const std::vector<float> x = test_signal(900, 1.4f);
    for (const auto &p : presets)
    {
        // The third word of the creation text becomes the module's name, which is how one module
        // type serves under each preset name.
        const std::string text = std::string("44100 512 ") + p.name;
        ModuleBench t(create(text.c_str()));
        ASSERT_NE(t.m, nullptr);
        EXPECT_STREQ(t.m->name, p.name);
        const std::string state = " shape " + std::to_string(p.shape) +
                                  "\n tone 1\n pre_gain 1\n post_gain 1\n bias 0\n"
                                  " oversampling 3\n}\n";
        load(t.m, state.c_str());
        // With unity pre-gain and no bias the shaper's input is the test signal itself, so nothing
        // is applied to it first.
        std::vector<float> shaped = x;
        p.shaper->process(shaped.data(), shaped.data(), (uint32_t)shaped.size());
        RampedBiquad blocker;
        const float w = 62.8318558f / 44100.0f;
        blocker.init(44100, 30);
        // The 20 Hz DC blocker as a first-order section: the input side 1, -1 gives zero gain at 0
        // Hz, and w is again pi * 20 / rate. It is snapped because the module's blocker does not
        // glide in.
        blocker.setFirstOrderTargets(1, -1, 1 + w, w - 1);
        blocker.snapToTargets();
        EXPECT_EQ(render_blocks(t, x), filtered(blocker, shaped)) << p.name;
        std::ostringstream saved;
        t.m->save_state(t.m, saved, "");
        EXPECT_NE(saved.str().find(" shape " + std::to_string(p.shape) + "\n"), std::string::npos);
        EXPECT_NE(saved.str().find(" oversampling 3\n"), std::string::npos) << saved.str();
    }
}
