// The resonator-side utilities as lone modules: the switchable band filter's corners and fades,
// the stereo amplifier's pan law, and the two exponential-gain mixers.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/resonator/HarvaneStereoAmp.h"
#include "modules/resonator/MirdelFilter.h"
#include "modules/resonator/Res2InputModModule.h"
#include "modules/resonator/ResMixerModule.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Creates a module from a text made of the rate, 512 and the name dut. The temporary string lives
// until the call has returned, so the pointer is valid throughout it.
template <typename T>
t_module *make(int rate = 44100)
{
    return create_standard_module<T>((std::to_string(rate) + " 512 dut").c_str());
}

// The corner of a Q 0.707 section: a0 = 1 + sin w / 1.414, a1 = -2 cos w.
double corner_hz(const RampedBiquad &s, double rate)
{
    // Undoing the two formulas gives sin w from a0 and cos w from a1, and atan2 turns them into w
    // without losing the quadrant. With sin w = 1 and cos w = 0, w is pi / 2 and the corner 44100
    // / 4 = 11025 Hz. Reading the targets keeps any ramp still running out of the result.
    const double w = atan2((s.a0.target - 1.0) * 1.414, -0.5 * s.a1.target);
    return w * rate / (2.0 * M_PI);
}
} // namespace

TEST(MirdelFilter, CornersLieHalfTheBandwidthAroundTheMiddleWithin50And18000Hz)
{
    // The corners are the middle times and divided by 2 to the power of half the bandwidth in
    // octaves. For 2000 and 0.5 that is 2000 x 2^0.25 = 2378.4 and 2000 / 2^0.25 = 1681.8. For
    // 18000 and 9 the upper corner is held at 18000, while the lower is 18000 / 2^4.5 = 795.5.
    const struct
    {
        const char *lines;
        double low, high; // the low-pass and the high-pass corner
    } cases[] = {
        {"", 1414.2, 707.1},
        {"mid_freq 18000\nbandwidth 9", 18000.0, 795.5},
        {"mid_freq 50\nbandwidth 9", 1131.4, 50.0},
        {"mid_freq 2000\nbandwidth 0.5", 2378.4, 1681.8},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(make<MirdelFilter>());
        load_state(b.m, c.lines);
        const MirdelFilter *x = standard_module_adapter::object<MirdelFilter>(b.m);
        EXPECT_NEAR(corner_hz(x->lowpass(), 44100.0), c.low, 1e-3 * c.low) << c.lines;
        EXPECT_NEAR(corner_hz(x->highpass(), 44100.0), c.high, 1e-3 * c.high) << c.lines;
    }
}

TEST(MirdelFilter, OffByMessageFadesOver10MsThenCopiesAndOffByLoadBypassesAtOnce)
{
    const std::vector<float> x = noise(2048);
    ModuleBench fading(make<MirdelFilter>());
    const MirdelFilter *f = standard_module_adapter::object<MirdelFilter>(fading.m);
    render_blocks(fading, x);
    fading.set(MirdelFilter::onOffId, MESSAGE_VALUE, 0.0f);
    // The block is exactly as long as the fade, 0.01 x 44100 = 441 samples, so its first and last
    // samples both still contain filtered signal.
    std::vector<float> y = render_blocks(fading, std::vector<float>(x.begin(), x.begin() + 441));
    EXPECT_NE(y[0], x[0]);
    EXPECT_NE(y[440], x[440]);
    EXPECT_FALSE(f->isFading()); // the mix has reached 0 with the last of its 441 steps
    EXPECT_EQ(render_blocks(fading, x), x);

    fading.set(MirdelFilter::onOffId, MESSAGE_VALUE, 1.0f); // and back in
    EXPECT_TRUE(f->isFading());

    ModuleBench loaded(make<MirdelFilter>());
    render_blocks(loaded, x);
    // Loading the same setting starts no fade: the very next block is a plain copy from its first
    // sample.
    load_state(loaded.m, "on_off 0");
    EXPECT_EQ(render_blocks(loaded, x), x);
}

TEST(HarvaneStereoAmp, PanLawGivesTheChannelGains)
{
    // Pan and modulation are added and held to -1..1. The channel on the side panned to keeps the
    // full gain and the other is scaled by 1 minus the distance from the centre. So 0.5 with
    // modulation -1 becomes -0.5, which gives left 1 and right 0.5.
    const struct
    {
        const char *lines;
        float modulation, left, right;
    } cases[] = {
        {"pan 0.5\ngain 2", 0.0f, 1.0f, 2.0f},
        {"pan -0.5\ngain 2", 0.0f, 2.0f, 1.0f},
        {"", 0.0f, 1.0f, 1.0f},
        {"", -2.0f, 1.0f, 0.0f}, // modulation beyond the end moves everything left
        {"", 2.0f, 0.0f, 1.0f},
        {"pan 0.5", -1.0f, 1.0f, 0.5f},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(make<HarvaneStereoAmp>());
        load_state(b.m, c.lines);
        b.input(1, std::vector<float>(512, 1.0f));
        b.input(2, std::vector<float>(512, 1.0f));
        b.input(3, std::vector<float>(512, c.modulation));
        b.process(512);
        // The last sample is compared, well after a glide of 88 samples would have ended.
        EXPECT_FLOAT_EQ(b.out[0][511], c.left) << c.lines << ' ' << c.modulation;
        EXPECT_FLOAT_EQ(b.out[1][511], c.right) << c.lines << ' ' << c.modulation;
    }
}

TEST(HarvaneStereoAmp, MessagesGlideOver2MsAndModulationWaitsForTheGlideToEnd)
{
    ModuleBench b(make<HarvaneStereoAmp>());
    const HarvaneStereoAmp *x = standard_module_adapter::object<HarvaneStereoAmp>(b.m);
    b.set(HarvaneStereoAmp::gainId, MESSAGE_VALUE, 2.0f);
    // 2 ms at 44100 Hz is 88.2 samples, cut to 88.
    EXPECT_EQ(x->leftGain().remaining, 88);
    b.input(1, std::vector<float>(512, 1.0f));
    b.input(2, std::vector<float>(512, 1.0f));
    b.input(3, std::vector<float>(512, -2.0f));
    b.process(87);
    EXPECT_EQ(x->rightGain().target, 2.0f); // the modulation is not taken yet
    // The first of these samples completes the 88. The second is a block that begins with no glide
    // running, and after it the modulation of -2, held at -1, has closed the right channel.
    b.process(1);
    b.process(1);
    EXPECT_EQ(x->rightGain().target, 0.0f);
}

TEST(ResMixer, ExponentInputScalesEachPairAndTheSingleInputByPowersOfTwo)
{
    for (float exponent : {1.0f, -1.0f, 0.0f, 3.0f})
    {
        ModuleBench mixer(make<ResMixerModule>());
        // The pairs are inputs 1 with 3 and 2 with 4: 0.25 + 0.125 = 0.375 on the left, and 0.5 -
        // 0.75 = -0.25 on the right.
        const float levels[4] = {0.25f, 0.5f, 0.125f, -0.75f};
        for (int k = 0; k < 4; ++k)
            mixer.input(k + 1, std::vector<float>(512, levels[k]));
        mixer.input(5, std::vector<float>(512, exponent));
        mixer.process(512);
        // The exponents are whole numbers, so scaling by f loses no precision and the results can
        // be compared exactly.
        const float f = exp2f(exponent);
        EXPECT_EQ(mixer.out[0][0], 0.375f * f) << exponent;
        EXPECT_EQ(mixer.out[1][511], -0.25f * f) << exponent;

        ModuleBench single(make<Res2InputModModule>());
        single.input(1, std::vector<float>(512, 0.3f));
        single.input(2, std::vector<float>(512, exponent));
        single.process(512);
        EXPECT_EQ(single.out[0][100], 0.3f * f) << exponent;
    }
}
