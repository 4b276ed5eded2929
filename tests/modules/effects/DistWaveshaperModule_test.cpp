/*
 * Drives a waveshaping distortion through its messages and audio blocks and compares the output
 * with a model built here from the shaper classes themselves. The model follows the signal path:
 * input times pre-gain plus bias, one shaper, dc_blocked, then the post-gain. Where the comparison
 * is bit for bit, the model has to keep the module's order of float operations and feed each
 * shaper the same samples in the same sequence. The curve text, a small drawing of the chosen
 * curve, is read back as a string and split into points by curve_points.
 */
#include "modules/adapters/standard_module_adapter.h"
#include "modules/dsp/AsymWaveshapers.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/effects/DistWaveshaperModule.h"
#include "platform/text_scan.h"
#include "tests/modules/effects/effect_signals.h"
#include "tests/support/NoAllocGuard.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Parameter ids for the bench's set. A gain's auto-modulator has an id of its own; the glide test
// reaches it as the gain's id plus 2743.
const int onOff = 65535, shape = 1, oversampling = 2, preGain = 3, postGain = 4, bias = 5;

t_module *create(const char *text = "44100 512 dw")
{
    return create_standard_module<DistWaveshaperModule>(text);
}

// Hands out a reference, not a copy: after a shape or bias message the same reference shows the
// rebuilt text, and it must not be used once the module is gone.
const std::string &curve_text(t_module *m)
{
    return standard_module_adapter::object<DistWaveshaperModule>(m)->getCurveText();
}

std::vector<float> test_signal(int n, float amplitude)
{
    return two_sines(n, amplitude, 0.047f, 0.2f, 0.31f);
}

// The 20 Hz first-order high-pass that follows every shaper.
std::vector<float> dc_blocked(const std::vector<float> &x, float rate)
{
    // w is pi * 20 / rate, used directly in place of its tangent. At 44100 it is about 0.001425,
    // which makes the feedback factor (1 - w) / (1 + w) about 0.99715.
    const float w = 62.8318558f / rate;
    std::vector<float> y(x.size());
    float x1 = 0, y1 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // In algebra this is (x - x1 + (1 - w) * y1) / (1 + w). The products by 1 and -1 and the
        // order of the terms matter because tests compare the result bit for bit. The 1e-22 is
        // lost to rounding beside an ordinary sample and only counts when the input is at or very
        // near zero.
        y[i] = ((x[i] + 1e-22f) * 1.0f + x1 * -1.0f - y1 * (w - 1.0f)) / (1.0f + w);
        // The history takes the sample without the 1e-22, so the offset does not cancel out on the
        // next sample.
        x1 = x[i];
        y1 = y[i];
    }
    return y;
}

// (x, y) pairs of the curve part of a curve text: after the two bias strokes.
std::vector<std::pair<float, float>> curve_points(const std::string &text)
{
    std::istringstream in(text);
    std::string word;
    std::vector<std::string> words;
    while (in >> word)
        words.push_back(word);
    std::vector<std::pair<float, float>> points;
    // The 17 words are 5 of header (a and four numbers) and 12 of bias strokes (m, l, m, l with
    // two numbers each), so i starts on the m that opens the curve. Each step takes a command with
    // its x and y. The closing e stands alone, so i + 2 is past the end there and the loop stops.
    for (size_t i = 17; i + 2 < words.size(); i += 3) // after the header and the bias strokes
        points.emplace_back(std::stof(words[i + 1]), std::stof(words[i + 2]));
    return points;
}
} // namespace

TEST(DistWaveshaperModule, FreshCurveTextIsTheIdentityWithTheBiasStrokes)
{
    ModuleBench t(create());
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "dist_waveshaper");
    const std::string &text = curve_text(t.m);
    EXPECT_EQ(text.size(), 1290u);
    EXPECT_EQ(text.rfind("a -4 2 4 -2 m -4 0 l 4 0 m 0 2 l 0 -2 m -4 -4 l -3.92 -3.92 "
                         "l -3.84 -3.84 ",
                         0),
              0u)
        << text.substr(0, 80);
    EXPECT_EQ(text.substr(text.size() - 20), "l 3.92 3.92 l 4 4  e");
    const auto points = curve_points(text);
    // From -4 to 4 in steps of 0.08 is 100 intervals, hence 101 points.
    ASSERT_EQ(points.size(), 101u);
    for (const auto &[x, y] : points)
        EXPECT_EQ(x, y);

    t_message reply{};
    EXPECT_EQ(t.m->get_parameter(t.m, 6, &reply), 0) << "the text is parameter 6";
    std::ostringstream saved;
    t.m->save_state(t.m, saved, "");
    EXPECT_NE(saved.str().find(" shape 0\n"), std::string::npos) << saved.str();
    EXPECT_EQ(saved.str().find("61202D34"), std::string::npos) << "the text is not saved";
}

// Shape and bias rebuild the text whatever the switch says: the plot follows the chosen curve,
// with the bias stroke at the bias and the shaped bias.
TEST(DistWaveshaperModule, ShapeAndBiasRebuildTheCurveTextEvenWhileOff)
{
    ModuleBench t(create());
    t.set(onOff, MESSAGE_MIDI_INT, 0);
    t.set(shape, MESSAGE_MIDI_INT, 7); // Malvane Tube
    auto points = curve_points(curve_text(t.m));
    ASSERT_EQ(points.size(), 101u);
    int beyond = 0;
    for (const auto &[x, y] : points)
    {
        if (x > 1.0f)
        {
            EXPECT_EQ(y, 0.5f) << x;
        }
        if (x < -1.0f)
        {
            EXPECT_EQ(y, -0.875f) << x;
        }
        beyond += fabsf(x) > 1.0f;
    }
    // With points 0.08 apart the outermost ones inside the unit range are -0.96 and 0.96. That
    // leaves 25 points inside and 38 on either side, 76 in all.
    EXPECT_EQ(beyond, 76);

    t.set(shape, MESSAGE_MIDI_INT, 1); // American
    t.set(bias, MESSAGE_VALUE, 0.05f);
    // Both biases tried with this shape lie between its knees, -0.5 and 0.35 in the table further
    // down, so the shaped bias equals the bias and the two strokes show the same number.
    const std::string &text = curve_text(t.m);
    EXPECT_EQ(text.rfind("a -4 2 4 -2 m -4 0.05 l 4 0.05 m 0.05 2 l 0.05 -2 m -4 ", 0), 0u)
        << text.substr(0, 80);
    t.set(bias, MESSAGE_VALUE, 0.1f);
    EXPECT_EQ(text.rfind("a -4 2 4 -2 m -4 0.1 l 4 0.1 m 0.1 2 l 0.1 -2 m -4 ", 0), 0u)
        << text.substr(0, 80);
    t.set(shape, MESSAGE_MIDI_INT, 6); // Destroyer: a knee at -0.01 shapes a bias of -0.05
    t.set(bias, MESSAGE_VALUE, -0.05f);
    // Built with the constants of shape 6, but at 1x, so running one sample in place is enough to
    // get the shaped bias.
    Asym1Waveshaper<Oversampler1x, 1> destroyer(-0.01f, 0.4f, -0.2f, 1.0f);
    float shaped = -0.05f;
    destroyer.process(&shaped, &shaped, 1);
    char head[96];
    // Only the horizontal stroke takes the shaped value, as it marks the output level; the
    // vertical one stays at the input bias of -0.05.
    text_printf(head, sizeof head, "a -4 2 4 -2 m -4 %g l 4 %g m -0.05 2 l -0.05 -2 m -4 ",
                (double)shaped, (double)shaped);
    // Makes sure shaping really moved the bias. Were the two equal, the check of the head could
    // not tell which of them the horizontal stroke shows.
    EXPECT_GT(shaped, -0.05f);
    EXPECT_EQ(text.rfind(head, 0), 0u) << head << "\n" << text.substr(0, 80);
}

// Off copies the input bit for bit, whatever the other settings, and advances nothing.
TEST(DistWaveshaperModule, OffCopiesTheInputExactly)
{
    ModuleBench t(create());
    t.set(shape, MESSAGE_MIDI_INT, 4);
    t.set(oversampling, MESSAGE_MIDI_INT, 2);
    t.set(preGain, MESSAGE_VALUE, 30.0f);
    t.set(bias, MESSAGE_VALUE, 0.07f);
    t.set(onOff, MESSAGE_MIDI_INT, 0);
    // 700 frames in blocks of 256 end with a short block of 188, so a partial block is covered
    // too.
    const std::vector<float> x = test_signal(700, 0.9f);
    EXPECT_EQ(render_blocks(t, x, 256), x);
}

// Each shape and oversampling choice is its table entry: the pre-gained, biased input through
// that shaper, then the DC blocker and the post-gain.
TEST(DistWaveshaperModule, EachChoiceShapesThroughItsOwnShaperAndTheDcBlocker)
{
    // Oversampling 0 to 3 selects the 1x, the plain 4x, the better 4x and the Malvane 4x variant
    // in turn. Shape 0 is sent with oversampling 2 and still expects the plain identity, so the
    // identity must not depend on that choice. Shapers carry history, so each row has one of its
    // own and each case a new module.
    const struct
    {
        int shape, oversampling;
        std::shared_ptr<Waveshaper> shaper;
    } cases[] = {
        {0, 2, std::make_shared<IdentityWaveshaper>()},
        {1, 0, std::make_shared<Asym1Waveshaper<Oversampler1x, 1>>(-0.5f, 0.35f, -1, 0.97f)},
        {2, 1, std::make_shared<Asym1Waveshaper<Oversampler4x, 4>>(-0.4f, 0.8f, -0.85f, 1)},
        {3, 2,
         std::make_shared<Asym2Waveshaper<BetterOversampler4x, 4>>(-0.8f, 0.8f, -1.03f, 0.96f, 1,
                                                                   5)},
        {4, 3, std::make_shared<Asym1Waveshaper<MalvaneOversampler4x, 4>>(-0.15f, 0.15f, -1, 1)},
        {5, 1, std::make_shared<Asym2Waveshaper<Oversampler4x, 4>>(-0.9f, 0.55f, -1, 1, 1, 5)},
        {6, 3, std::make_shared<Asym1Waveshaper<MalvaneOversampler4x, 4>>(-0.01f, 0.4f, -0.2f, 1)},
        {7, 3, std::make_shared<Asym3Waveshaper<MalvaneOversampler4x, 4>>(7, 1)},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create("48000 512 dw"));
        t.set(shape, MESSAGE_MIDI_INT, (float)c.shape);
        t.set(oversampling, MESSAGE_MIDI_INT, (float)c.oversampling);
        t.set(bias, MESSAGE_VALUE, 0.02f);
        const std::vector<float> x = test_signal(1200, 1.3f);
        std::vector<float> shaped(x.size());
        // The model adds the whole 0.02 from the first sample on: a bias message takes effect at
        // once, where a gain would glide. The factor 1.0f is the untouched pre-gain.
        for (size_t i = 0; i < x.size(); ++i)
            shaped[i] = x[i] * 1.0f + 0.02f;
        c.shaper->process(shaped.data(), shaped.data(), (uint32_t)shaped.size());
        // The module works in blocks of 300 while the model shapes 1200 samples in one call, so
        // equality also shows that block borders leave no trace.
        EXPECT_EQ(render_blocks(t, x, 300), dc_blocked(shaped, 48000))
            << "shape " << c.shape << " oversampling " << c.oversampling;
    }
}

// A silent input with bias 0.1 and no curve: the blocker takes the bias out again.
TEST(DistWaveshaperModule, BiasAloneDecaysThroughTheDcBlocker)
{
    ModuleBench t(create());
    t.set(bias, MESSAGE_VALUE, 0.1f);
    const std::vector<float> out = render_blocks(t, std::vector<float>(44100, 0.0f));
    // With an empty history the first output is x / (1 + w), here 0.1 / 1.001425, about 0.09986.
    EXPECT_NEAR(out[0], 0.1f / (1.0f + 62.8318558f / 44100.0f), 1e-7f);
    for (size_t i = 1; i < 4410; ++i)
        ASSERT_LT(out[i], out[i - 1]) << i;
    EXPECT_LT(out.back(), 0.1f * 1e-5f) << "20 Hz: 1 s is 126 time constants";
}

// Gains glide over rate / 100 samples, their auto-modulators scale in octaves; a reset lands them.
TEST(DistWaveshaperModule, GainsGlideAndTheirModulatorsScaleInOctaves)
{
    ModuleBench t(create());
    t.set(preGain, MESSAGE_VALUE, 2.0f);
    t.set(postGain + 2743, MESSAGE_VALUE, -1.0f); // an octave down, over the gain's own ramp
    const std::vector<float> x(1000, 0.25f);
    const std::vector<float> out = render_blocks(t, x);
    std::vector<float> gained(x.size());
    // 441 is 44100 / 100, the length of the glide. The loop reads current before it steps, so the
    // first sample still has gain 1.
    t_smooth_var g{1, 1, 0, 0, 441};
    g.rampTo(2.0f);
    for (size_t i = 0; i < x.size(); ++i)
    {
        gained[i] = x[i] * g.current;
        g.step();
    }
    const std::vector<float> want = dc_blocked(gained, 44100);
    // The modulator glides in octaves and is turned into a factor only afterwards: 0 gives 1 and
    // -1 gives 0.5. It belongs after the blocker, since it scales the post-gain.
    t_smooth_var octaves{0, 0, 0, 0, 441};
    octaves.rampTo(-1.0f);
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_FLOAT_EQ(out[i], want[i] * fast_exp2(octaves.current)) << i;
        octaves.step();
    }

    // 8 * 0.25 = 2 enters a cleared blocker while the modulator still stands an octave down, so
    // the first sample is 2 / 1.001425 * 0.5, about 0.9986. Without the reset that sample would
    // still start from the old gain of 2.
    t.set(preGain, MESSAGE_VALUE, 8.0f);
    t.m->reset(t.m);
    t.input(1, std::vector<float>(512, 0.25f));
    t.process(1);
    EXPECT_FLOAT_EQ(t.out[0][0], 2.0f / (1.0f + 62.8318558f / 44100.0f) * 0.5f)
        << "gain landed, blocker history cleared";
}

// Switching the shape or the oversampling leaves the other shapers' histories as they were: a
// shaper picks up where it stopped. A reset clears them all.
TEST(DistWaveshaperModule, ShapersKeepTheirOwnHistoryAcrossSwitches)
{
    ModuleBench t(create());
    t.set(shape, MESSAGE_MIDI_INT, 4);
    t.set(oversampling, MESSAGE_MIDI_INT, 1);
    // This one is fed only the last slice, so it models a shaper whose history is empty when c
    // arrives.
    Asym1Waveshaper<Oversampler4x, 4> own(-0.15f, 0.15f, -1, 1);
    const std::vector<float> x = test_signal(300, 0.6f);
    std::vector<float> a(x.begin(), x.begin() + 100), b(x.begin() + 100, x.begin() + 200),
        c(x.begin() + 200, x.end());
    render_blocks(t, a);
    t.set(oversampling, MESSAGE_MIDI_INT, 3);
    render_blocks(t, b);
    t.set(oversampling, MESSAGE_MIDI_INT, 1);
    t.m->reset(t.m); // also clears the DC blocker, so the comparison sees the shaper alone
    std::vector<float> resumed = render_blocks(t, c);
    std::vector<float> fresh = c;
    own.process(fresh.data(), fresh.data(), (uint32_t)fresh.size());
    EXPECT_EQ(resumed, dc_blocked(fresh, 44100)) << "a reset cleared the shaper too";

    ModuleBench u(create());
    u.set(shape, MESSAGE_MIDI_INT, 4);
    u.set(oversampling, MESSAGE_MIDI_INT, 1);
    Asym1Waveshaper<Oversampler4x, 4> metal(-0.15f, 0.15f, -1, 1);
    Asym1Waveshaper<BetterOversampler4x, 4> british(-0.4f, 0.8f, -0.85f, 1);
    // One buffer, shaped slice by slice: metal gets samples 0 to 99 and then 200 to 299 as if they
    // were adjacent, british the 100 between. There is no reset in this half, and dc_blocked later
    // runs over all 300 joined, because the module's blocker carries on across the switches.
    std::vector<float> shaped = x;
    metal.process(shaped.data(), shaped.data(), 100);
    british.process(shaped.data() + 100, shaped.data() + 100, 100);
    metal.process(shaped.data() + 200, shaped.data() + 200, 100);
    std::vector<float> out = render_blocks(u, a);
    u.set(shape, MESSAGE_MIDI_INT, 2);
    u.set(oversampling, MESSAGE_MIDI_INT, 2);
    const std::vector<float> middle = render_blocks(u, b);
    u.set(shape, MESSAGE_MIDI_INT, 4);
    u.set(oversampling, MESSAGE_MIDI_INT, 1);
    const std::vector<float> last = render_blocks(u, c);
    out.insert(out.end(), middle.begin(), middle.end());
    out.insert(out.end(), last.begin(), last.end());
    EXPECT_EQ(out, dc_blocked(shaped, 44100));
}

// A negative choice cannot reach past the table.
TEST(DistWaveshaperModule, NegativeChoicesPlayTheFirstChoice)
{
    ModuleBench t(create());
    // A fresh module has shape 0, as its saved state shows, so an untouched one serves as the
    // reference for the first choice.
    ModuleBench first(create());
    t.set(shape, MESSAGE_MIDI_INT, -3);
    t.set(oversampling, MESSAGE_MIDI_INT, -1);
    const std::vector<float> x = test_signal(600, 0.8f);
    EXPECT_EQ(render_blocks(t, x), render_blocks(first, x));
}

// Messages rebuild the curve text on the audio thread: into the reserved characters.
TEST(DistWaveshaperModule, MessagesAndProcessingAllocateNothing)
{
    ModuleBench t(create());
    // The signal is built before the guard exists, since creating the vector allocates.
    t.input(1, test_signal(512, 0.9f));
    NoAllocGuard guard;
    // The eight turns take in each shape, a bias from -0.1 to 0.075 and each oversampling choice
    // twice.
    for (int s = 0; s < 8; ++s)
    {
        t.set(shape, MESSAGE_MIDI_INT, (float)s);
        t.set(bias, MESSAGE_VALUE, -0.1f + 0.025f * (float)s);
        t.set(oversampling, MESSAGE_MIDI_INT, (float)(s % 4));
        t.process(512);
    }
    EXPECT_EQ(guard.count(), 0);
    // A text this long does not fit a string's built-in small buffer, so a count of zero means its
    // storage was there before the guard.
    EXPECT_GT(curve_text(t.m).size(), 1000u);
}
