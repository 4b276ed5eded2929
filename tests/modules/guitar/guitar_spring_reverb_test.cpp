#include "modules/adapters/standard_module_adapter.h"
#include "modules/guitar/GuitarSpringReverbModule.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>
#include <vector>

namespace
{
const float junctionTransmission = 1.0f - 0.106806874f;

t_module *make_reverb(const char *text = "44100 512 spring")
{
    return create_standard_module<GuitarSpringReverbModule>(text);
}

// The input high-pass's response to a unit impulse, in double precision.
std::vector<double> highpassed_impulse(double fs, size_t n)
{
    const double k = 616.0402 / fs;
    std::vector<double> h(n);
    double x1 = 0, y1 = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        h[i] = (x - x1 - (k - 1) * y1) / (1 + k);
        x1 = x;
        y1 = h[i];
    }
    return h;
}

double mix_gain(double e)
{
    return 20.785267 * e * e * e - 31.177902 * e * e + 10.392633 * e;
}
} // namespace

TEST(GuitarSpringReverb, LinesTakeTheirLengthsJunctionsAndAllpassDelayFromTheRate)
{
    struct Case
    {
        const char *text;
        int lengths[3], junctions[3], diffDelay;
    } cases[] = {
        {"44100 512 s", {1543, 1675, 1808}, {698, 758, 819}, 89},
        {"48000 512 s", {1680, 1824, 1968}, {761, 826, 891}, 97},
    };
    for (const Case &c : cases)
    {
        ModuleBench b(make_reverb(c.text));
        ASSERT_NE(b.m, nullptr);
        const GuitarSpringReverbModule *r =
            standard_module_adapter::object<GuitarSpringReverbModule>(b.m);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(r->line(k).length, c.lengths[k]) << c.text << ' ' << k;
            EXPECT_EQ(r->line(k).junctionOffset, c.junctions[k]) << c.text << ' ' << k;
            EXPECT_EQ(r->line(k).diffDelay, c.diffDelay) << c.text;
        }
    }
}

// An impulse leaves each line L - 1 frames later as the allpass's direct term times the
// junction's transmission, and reaches the output times wet / 3 over the dry impulse.
TEST(GuitarSpringReverb, AnImpulseLeavesEachLineAfterItsLength)
{
    auto line = std::make_unique<SpringLine>();
    line->prepare(44100.0f);
    line->setCutOff(12009.0f);
    line->dampingCoef = 0.787f;
    line->setLengthRatio(0.453f);
    line->setSurfaceRatio(0.807f);
    line->diffG = 0.495f;
    line->diffDelay = 89;
    line->setDelay(0.035f);
    int first = -1;
    float value = 0.0f;
    for (int i = 0; i < 2000 && first < 0; ++i)
    {
        const float o = line->tick(i == 0 ? 1.0f : 0.0f);
        if (o != 0.0f)
        {
            first = i;
            value = o;
        }
    }
    EXPECT_EQ(first, 1542);
    EXPECT_FLOAT_EQ(value, -0.495f * junctionTransmission);

    ModuleBench b(make_reverb());
    load_state(b.m, "mix 0.5");
    const double dry = mix_gain(0.125), wet = mix_gain(0.125);
    const size_t at = 1000;
    const std::vector<float> y = render_blocks(b, impulse_at(at, 4096));
    const std::vector<double> h = highpassed_impulse(44100.0, 64);
    EXPECT_NEAR(y[at], 0.8525, 1e-4); // dry = wet at the largest mix
    EXPECT_NEAR(y[at], dry, 1e-5);
    const double scale = wet / 3.0 * -0.495 * junctionTransmission;
    for (size_t j = 0; j < 64; ++j)
        EXPECT_NEAR(y[at + 1542 + j], scale * h[j], 1e-6) << j;
    EXPECT_NEAR(y[at + 1541], 0.0, 1e-9);
    // Lines 2 and 3 arrive on top of the first line's tail.
    EXPECT_NEAR(y[at + 1674] - y[at + 1673], scale * h[0], 2e-3);
    EXPECT_NEAR(y[at + 1807] - y[at + 1806], scale * h[0], 2e-3);
}

// Off and a mix resting at 0 copy exactly; a mix ramping from 0 mixes; switching Off clears the
// springs so On starts from silence.
TEST(GuitarSpringReverb, CopiesWhenOffOrDryAndRestartsSilentAfterOff)
{
    const std::vector<float> x = noise(512);
    {
        ModuleBench b(make_reverb());
        EXPECT_EQ(render_blocks(b, x), x);
        b.set(GuitarSpringReverbModule::mixId, MESSAGE_VALUE, 0.5f);
        EXPECT_NE(render_blocks(b, x), x);
    }
    ModuleBench b(make_reverb());
    load_state(b.m, "mix 0.5");
    render_blocks(b, x);
    b.set(GuitarSpringReverbModule::onOffId, MESSAGE_VALUE, 0.0f);
    EXPECT_EQ(render_blocks(b, x), x);
    b.set(GuitarSpringReverbModule::onOffId, MESSAGE_VALUE, 1.0f);
    EXPECT_LT(peak_level(render_blocks(b, std::vector<float>(512, 0.0f))), 1e-12f);

    // After a reset silence gives silence at once.
    load_state(b.m, "mix 0.5");
    render_blocks(b, x);
    b.m->reset(b.m);
    EXPECT_LT(peak_level(render_blocks(b, std::vector<float>(512, 0.0f))), 1e-12f);
}
