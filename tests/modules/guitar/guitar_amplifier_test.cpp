#include "modules/adapters/standard_module_adapter.h"
#include "modules/guitar/GuitarAmplifierKp5Module.h"
#include "modules/guitar/GuitarAmplifierModule.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <complex>
#include <math.h>
#include <string>
#include <vector>

namespace
{
t_module *make_amplifier(const char *text = "44100 512 amp")
{
    return create_standard_module<GuitarAmplifierModule>(text);
}

const GuitarAmplifierChains &chains_of(t_module *m)
{
    return standard_module_adapter::object<GuitarAmplifierBase>(m)->getChains();
}

// The response of a section's current coefficients at f Hz.
double magnitude(const RampedBiquad &s, double f, double fs)
{
    const std::complex<double> z = std::polar(1.0, -6.283185307179586 * f / fs);
    const std::complex<double> b =
        (double)s.b0.current + (double)s.b1.current * z + (double)s.b2.current * z * z;
    const std::complex<double> a =
        (double)s.a0.current + (double)s.a1.current * z + (double)s.a2.current * z * z;
    return std::abs(b / a);
}

bool flat(const RampedBiquad &s)
{
    return s.b0.current == s.a0.current && s.b1.current == s.a1.current;
}

std::vector<float> sine(double frequency, float amplitude, size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * (float)sin(6.283185307179586 * frequency * (double)i / 44100.0);
    return x;
}

float peak_from(const std::vector<float> &y, size_t from)
{
    return peak_level(std::vector<float>(y.begin() + (long)from, y.end()));
}
} // namespace

TEST(GuitarAmplifier, DefaultsAt48kHz)
{
    ModuleBench b(make_amplifier("48000 512 amp"));
    ASSERT_NE(b.m, nullptr);
    EXPECT_STREQ(b.m->type_name, "guitar_amplifier");
    const GuitarAmplifierChains &c = chains_of(b.m);
    for (const SmoothVar *gain : {&c.channel1DriveGain, &c.channel1LevelGain, &c.channel2LevelGain})
        EXPECT_FLOAT_EQ(gain->current, 1.0f);
    EXPECT_FLOAT_EQ(c.channel2DriveGain.current, 10.0f);
    for (const SmoothVar *gain : {&c.channel1DriveGain, &c.channel2DriveGain})
    {
        EXPECT_EQ(gain->rampLength, 48);
        EXPECT_EQ(gain->remaining, 0);
    }
    EXPECT_NEAR(20.0 * log10(magnitude(c.punchFilter, 700.0, 48000.0)), -10.0, 0.01);
    EXPECT_NEAR(magnitude(c.punchFilter, 20.0, 48000.0), 1.0, 0.01);
    for (const RampedBiquad *shelf :
         {&c.eqLowShelf, &c.eqHighShelf, &c.growlLowShelf, &c.growlHighShelf})
        EXPECT_TRUE(flat(*shelf));
}

// A message glides the gain over rate / 1000 equal steps; a state load lands at once.
TEST(GuitarAmplifier, DriveGlidesByMessageAndLandsByStateLoad)
{
    ModuleBench b(make_amplifier());
    const GuitarAmplifierChains &c = chains_of(b.m);
    b.set(3, MESSAGE_VALUE, 12.0f);
    EXPECT_FLOAT_EQ(c.channel1DriveGain.target, 3.9810717f);
    EXPECT_EQ(c.channel1DriveGain.remaining, 44);
    EXPECT_FLOAT_EQ(c.channel1DriveGain.increment, (3.9810717f - 1.0f) / 44.0f);
    b.process(43);
    EXPECT_EQ(c.channel1DriveGain.remaining, 1);
    b.process(1);
    EXPECT_FLOAT_EQ(c.channel1DriveGain.current, 3.9810717f);

    ModuleBench loaded(make_amplifier());
    load_state(loaded.m, "Channel1Drive 12");
    EXPECT_FLOAT_EQ(chains_of(loaded.m).channel1DriveGain.current, 3.9810717f);
    EXPECT_EQ(chains_of(loaded.m).channel1DriveGain.remaining, 0);
}

// Growl cuts the lows but never the highs; EqLow is held at 20 dB whatever its modulator adds.
TEST(GuitarAmplifier, ShelvesFollowTheirLimits)
{
    ModuleBench b(make_amplifier());
    const GuitarAmplifierChains &c = chains_of(b.m);
    load_state(b.m, "Channel2Growl -6\nEqLow 18\nEqLow_auto_modulator 12");
    EXPECT_NEAR(magnitude(c.growlLowShelf, 0.0, 44100.0), 0.501, 0.001);
    EXPECT_TRUE(flat(c.growlHighShelf));
    EXPECT_NEAR(magnitude(c.eqLowShelf, 0.0, 44100.0), 10.0, 1e-4);
    EXPECT_NEAR(magnitude(c.eqLowShelf, 22050.0, 44100.0), 1.0, 1e-4);
}

// An auto-modulator that carries a level to no finite gain leaves the last design, so nothing
// that is not a number enters the sections.
TEST(GuitarAmplifier, ANonFiniteLevelKeepsThePreviousCoefficients)
{
    const float values[] = {NAN, INFINITY, 1e30f};
    for (float v : values)
    {
        ModuleBench b(make_amplifier());
        load_state(b.m, "Channel 1");
        const GuitarAmplifierChains &c = chains_of(b.m);
        const float before = c.eqLowShelf.b0.target;
        b.set(9 + 2743, MESSAGE_VALUE, v);
        b.set(7 + 2743, MESSAGE_VALUE, v);
        b.set(6 + 2743, MESSAGE_VALUE, v);
        EXPECT_EQ(c.eqLowShelf.b0.target, before) << v;
        EXPECT_FLOAT_EQ(c.channel2DriveGain.target, 10.0f) << v;
        EXPECT_TRUE(std::isfinite(peak_level(render_blocks(b, noise(2048))))) << v;
    }
}

// Off copies exactly; silence settles to 0 on either channel although every shaper sees its
// bias; blocks split anyhow give the same output.
TEST(GuitarAmplifier, OffCopiesSilenceSettlesAndBlocksSplitFreely)
{
    const std::vector<float> x = noise(4096);
    ModuleBench off(make_amplifier());
    off.set(65535, MESSAGE_VALUE, 0.0f);
    EXPECT_EQ(render_blocks(off, x), x);

    for (const char *channel : {"Channel 0", "Channel 1"})
    {
        ModuleBench b(make_amplifier());
        load_state(b.m, channel);
        const std::vector<float> y = render_blocks(b, std::vector<float>(44100, 0.0f));
        EXPECT_LT(peak_from(y, 40000), 1e-4f) << channel;

        ModuleBench whole(make_amplifier()), split(make_amplifier());
        load_state(whole.m, channel);
        load_state(split.m, channel);
        const std::vector<float> a = render_blocks(whole, x, 512);
        std::vector<float> c;
        const size_t sizes[] = {1, 7, 100, 511, 3};
        for (size_t start = 0, k = 0; start < x.size(); ++k)
        {
            const size_t n = std::min(sizes[k % 5], x.size() - start);
            const std::vector<float> piece = render_blocks(
                split, std::vector<float>(x.begin() + (long)start, x.begin() + (long)(start + n)));
            c.insert(c.end(), piece.begin(), piece.end());
            start += n;
        }
        EXPECT_EQ(a, c) << channel;
    }
}

// Channel 2 puts a small signal 0.316228 x 10 x 10 times louder into its power shaper, inside
// its linear zone; ten times more reaches the knees and is compressed.
TEST(GuitarAmplifier, Channel2GainStagingReachesThePowerShapersKnee)
{
    // The linear sections between the shapers at 1 kHz: the 500 Hz high-pass and the bass peak.
    const double w = 6.283185307179586 * 1000.0 / 44100.0;
    const std::complex<double> z = std::polar(1.0, -w);
    auto biquad = [&](double b0, double b1, double b2, double a0, double a1, double a2)
    { return std::abs((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z)); };
    const double wh = 3141.5928 / 44100.0, ah = 0.7072136 * sin(wh);
    const double highpass =
        biquad((1 + cos(wh)) / 2, -(1 + cos(wh)), (1 + cos(wh)) / 2, 1 + ah, -2 * cos(wh), 1 - ah);
    const double wp = 785.3982 / 44100.0, ap = 0.6045949 * sin(wp);
    const double peak = biquad(1 + ap * 2.3713732, -2 * cos(wp), 1 - ap * 2.3713732,
                               1 + ap * 0.4216966, -2 * cos(wp), 1 - ap * 0.4216966);
    // The peak is the negative one, where the shapers stay nearly linear.

    float peaks[2];
    const float amplitudes[2] = {0.001f, 0.01f};
    for (int k = 0; k < 2; ++k)
    {
        ModuleBench b(make_amplifier());
        load_state(b.m, "Channel 1");
        peaks[k] = peak_from(render_blocks(b, sine(1000.0, amplitudes[k], 22050)), 11025);
    }
    EXPECT_NEAR(peaks[0], 0.0316228 * highpass * peak, 0.02 * peaks[0]);
    EXPECT_LT(peaks[1], 0.95f * 10.0f * peaks[0]);
}

// Coming back to channel 1 starts its sections from cleared history and settled gains, while
// its shaper and DC blocker go on from where they were; the channel 2 chain stays frozen.
TEST(GuitarAmplifier, ChangingChannelClearsOnlyTheNewChainsSections)
{
    ModuleBench b(make_amplifier());
    const GuitarAmplifierChains &c = chains_of(b.m);
    render_blocks(b, noise(1024));
    b.set(3, MESSAGE_VALUE, 6.0f); // a glide left running on channel 1
    b.set(1, MESSAGE_VALUE, 1.0f);
    render_blocks(b, noise(1024));
    const float channel2History = c.channel2Highpass.x1;
    const float blockerHistory = c.channel1DcBlocker.x1;
    ASSERT_NE(blockerHistory, 0.0f);
    b.set(1, MESSAGE_VALUE, 0.0f);
    for (const RampedBiquad *s :
         {&c.biteHighpass, &c.biteFirstOrderHighpass, &c.biteShelf, &c.punchFilter})
        EXPECT_EQ(s->x1 + s->y1 + s->x2 + s->y2, 0.0f);
    EXPECT_EQ(c.channel1DriveGain.remaining, 0);
    EXPECT_FLOAT_EQ(c.channel1DriveGain.current, 1.9952624f);
    EXPECT_EQ(c.channel1DcBlocker.x1, blockerHistory);
    EXPECT_EQ(c.channel2Highpass.x1, channel2History);
}

// The voicings play channel 1 without and with the bite and channel 2, sample for sample; the
// voicing's levels sit one id lower, so id 2 is the drive there and the bite here.
TEST(GuitarAmplifierKp5, VoicingsPlayTheAmplifiersChannels)
{
    struct Case
    {
        const char *voicing, *amplifier;
    } cases[] = {
        {"Channel 0", "Channel 0\nChannel1Bite 0"},
        {"Channel 1", "Channel 0\nChannel1Bite 1"},
        {"Channel 2", "Channel 1"},
    };
    const std::string levels = "\nChannel1Drive 6\nChannel1Punch 3\nChannel2Growl -4\nEqHigh 5";
    const std::vector<float> x = noise(8192);
    for (const Case &c : cases)
    {
        ModuleBench kp5(create_standard_module<GuitarAmplifierKp5Module>("44100 512 kp5"));
        ModuleBench amp(make_amplifier());
        ASSERT_NE(kp5.m, nullptr);
        load_state(kp5.m, c.voicing + levels);
        load_state(amp.m, c.amplifier + levels);
        EXPECT_EQ(render_blocks(kp5, x), render_blocks(amp, x)) << c.voicing;
    }

    ModuleBench kp5(create_standard_module<GuitarAmplifierKp5Module>("44100 512 kp5"));
    ModuleBench amp(make_amplifier());
    kp5.set(2, MESSAGE_VALUE, 12.0f);
    amp.set(2, MESSAGE_VALUE, 0.0f);
    EXPECT_FLOAT_EQ(chains_of(kp5.m).channel1DriveGain.target, 3.9810717f);
    EXPECT_FLOAT_EQ(chains_of(amp.m).channel1DriveGain.target, 1.0f);
    EXPECT_EQ(plain_value(amp.m, 2), 0.0f);
    EXPECT_EQ(plain_value(kp5.m, 2), 12.0f);
}
