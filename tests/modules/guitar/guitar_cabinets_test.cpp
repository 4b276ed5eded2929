#include "modules/adapters/standard_module_adapter.h"
#include "modules/guitar/GuitarCabinet2Module.h"
#include "modules/guitar/GuitarCabinetModule.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <math.h>
#include <vector>

namespace
{
// A section in double precision from the cabinet tables' formulas, for reference signals.
struct Section
{
    double b0, b1, b2, a0, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x)
    {
        const double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

double held(double w)
{
    return fmin(fmax(w, 0.0018849557), 2.8274333);
}

Section one_pole(double c, double fs)
{
    const double w = fmin(c / fs, 1.0);
    return {w, 0, 0, 1, w - 1, 0};
}

Section highpass1(double c, double fs)
{
    const double k = c / fs;
    return {1, -1, 0, 1 + k, k - 1, 0};
}

Section second_order(double c, double f, double fs, bool low)
{
    const double w = held(c / fs), cs = cos(w), alpha = f * sin(w);
    const double b0 = low ? (1 - cs) / 2 : (1 + cs) / 2;
    return {b0, low ? 1 - cs : -(1 + cs), b0, 1 + alpha, -2 * cs, 1 - alpha};
}

Section shelf(double c, double f, double fs)
{
    const double w = fmin(c / fs, 2.8274333), cs = cos(w), beta = f * sin(w);
    return {2 * (3 + cs + beta), -4 * (1 + 3 * cs), 2 * (3 + cs - beta),
            3 - cs + beta,       2 * (1 - 3 * cs),  3 - cs - beta};
}

// The filter chain after the comb, for each type.
std::function<double(double)> cabinet_chain(double fs)
{
    std::vector<Section> s = {highpass1(474.3805, fs), second_order(948.761, 0.337984, fs, false)};
    for (int k = 0; k < 4; ++k)
        s.push_back(second_order(27017.697, 0.44251, fs, true));
    return [s](double x) mutable
    {
        for (Section &section : s)
            x = section(x);
        return x;
    };
}

std::function<double(double)> cabinet2_chain(double fs)
{
    std::vector<Section> s = {second_order(603.1858, 0.35971224, fs, false),
                              shelf(40218.67, 2.000302, fs), one_pole(21991.148, fs),
                              second_order(21991.148, 0.65995455, fs, true)};
    return [s](double x) mutable
    {
        for (Section &section : s)
            x = section(x);
        return x;
    };
}

// chain(x[n] - gain x lowpass(x[n - delay])) for an impulse at `at`.
std::vector<double> comb_reference(std::function<double(double)> chain, Section lowpass,
                                   size_t delay, double gain, size_t at, size_t n)
{
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double x = i == at ? 1.0 : 0.0;
        const double r = i >= delay && i - delay == at ? -1.0 : 0.0;
        y[i] = chain(x + gain * lowpass(r));
    }
    return y;
}

// The output of `port` for an impulse at `at`, in 512-frame blocks.
std::vector<float> impulse_response(ModuleBench &b, size_t at, size_t n, int port = 1)
{
    std::vector<float> y;
    const std::vector<float> x = impulse_at(at, n);
    for (size_t start = 0; start < n; start += 512)
    {
        b.input(1, std::vector<float>(x.begin() + (long)start, x.begin() + (long)start + 512));
        b.process(512);
        y.insert(y.end(), b.out[(size_t)port - 1].begin(), b.out[(size_t)port - 1].end());
    }
    return y;
}

double largest_error(const std::vector<float> &y, const std::vector<double> &reference)
{
    double e = 0;
    for (size_t i = 0; i < y.size() && i < reference.size(); ++i)
        e = fmax(e, fabs((double)y[i] - reference[i]));
    return e;
}

// The constant-power law of the mix.
double mix_gain(double e)
{
    return 20.785267 * e * e * e - 31.177902 * e * e + 10.392633 * e;
}
} // namespace

// An impulse gives the chain's response plus the inverted, low-passed, halved echo of the comb
// (88 frames at 44.1 kHz for the cabinet, 46 for an open second cabinet, none closed).
TEST(GuitarCabinets, ImpulseGivesTheChainAndTheCombEcho)
{
    const double fs = 44100.0;
    const size_t at = 100, n = 2048;
    {
        ModuleBench b(create_standard_module<GuitarCabinetModule>("44100 512 cab"));
        ASSERT_NE(b.m, nullptr);
        const std::vector<float> y = impulse_response(b, at, n);
        EXPECT_LT(largest_error(y, comb_reference(cabinet_chain(fs), one_pole(3769.9114, fs), 88,
                                                  0.5, at, n)),
                  1e-5);
        // One frame off the echo is far off.
        EXPECT_GT(largest_error(y, comb_reference(cabinet_chain(fs), one_pole(3769.9114, fs), 89,
                                                  0.5, at, n)),
                  1e-3);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(b.out[1][i % 512], b.out[0][i % 512]);
    }
    struct Case
    {
        const char *openClosed;
        double gain;
    } cases[] = {{"1", 0.5}, {"0", 0.0}};
    for (const Case &c : cases)
    {
        ModuleBench b(create_standard_module<GuitarCabinet2Module>("44100 512 cab2"));
        ASSERT_NE(b.m, nullptr);
        load_state(b.m, std::string("OpenClosed ") + c.openClosed);
        const std::vector<float> y = impulse_response(b, at, n);
        EXPECT_LT(largest_error(y, comb_reference(cabinet2_chain(fs), one_pole(5573.1855, fs), 46,
                                                  c.gain, at, n)),
                  1e-4)
            << c.openClosed;
    }
}

// With AirMix above 0 the four taps reach the outputs inverted and unfiltered, 308, 352, 396 and
// 441 frames late, each output with its own weights times half the wet gain.
TEST(GuitarCabinets, AirAddsInvertedTapsWithEachOutputsWeights)
{
    const double fs = 44100.0, mix = 0.5;
    const double dry = mix_gain(0.25 - mix / 4), wet = mix_gain(mix / 4);
    const size_t at = 600, n = 2048, delays[4] = {308, 352, 396, 441};
    const double weights[2][4] = {{0.9058469, 0.7501478, 0.9313345, 0.6578631},
                                  {0.7861011, 0.92657757, 0.7406791, 0.9634084}};
    for (int port = 1; port <= 2; ++port)
    {
        ModuleBench b(create_standard_module<GuitarCabinetModule>("44100 512 cab"));
        load_state(b.m, "AirMix 0.5");
        std::vector<double> reference =
            comb_reference(cabinet_chain(fs), one_pole(3769.9114, fs), 88, 0.5, at, n);
        for (double &v : reference)
            v *= dry + wet;
        for (int k = 0; k < 4; ++k)
            reference[at + delays[k]] -= 0.5 * weights[port - 1][k] * wet;
        EXPECT_LT(largest_error(impulse_response(b, at, n, port), reference), 1e-5) << port;
    }
}

// Back at AirMix 0 the outputs are the cabinet signal at unity once the gains rest, but a block
// that starts while they ramp keeps the formula, with the 0.9743 dry gain of mix 0.
TEST(GuitarCabinets, AirMixAtZeroIsUnityOnlyOnceItsGainsRest)
{
    const std::vector<float> silence(512, 0.0f), click = impulse_at(200, 512);
    ModuleBench fresh(create_standard_module<GuitarCabinetModule>("44100 512 cab"));
    const std::vector<float> unity = render_blocks(fresh, click);

    ModuleBench b(create_standard_module<GuitarCabinetModule>("44100 512 cab"));
    load_state(b.m, "AirMix 0.5");
    render_blocks(b, silence);
    b.set(GuitarCabinetModule::airMixId, MESSAGE_VALUE, 0.0f);
    std::vector<float> scaled = unity;
    for (float &v : scaled)
        v *= 0.97430927f;
    EXPECT_LT(largest_difference(render_blocks(b, click), scaled), 1e-6f * peak_level(unity));
    b.m->reset(b.m); // the gains rest: only the stages and the ring are cleared
    EXPECT_EQ(render_blocks(b, click), unity);
}

// Off copies both outputs exactly; after a reset silence gives silence
// at once.
TEST(GuitarCabinets, OffCopiesAndResetLeavesNoTail)
{
    const std::vector<float> x = noise(1024);
    ModuleBench b(create_standard_module<GuitarCabinetModule>("44100 512 cab"));
    b.set(GuitarCabinetModule::onOffId, MESSAGE_VALUE, 0.0f);
    b.input(1, std::vector<float>(x.begin(), x.begin() + 512));
    b.process(512);
    EXPECT_EQ(b.out[0], std::vector<float>(x.begin(), x.begin() + 512));
    EXPECT_EQ(b.out[1], std::vector<float>(x.begin(), x.begin() + 512));

    b.set(GuitarCabinetModule::onOffId, MESSAGE_VALUE, 1.0f);
    b.input(1, std::vector<float>(x.begin(), x.begin() + 512));
    b.process(512);
    b.m->reset(b.m);
    b.input(1, std::vector<float>(512, 0.0f));
    b.process(512);
    EXPECT_LT(peak_level(b.out[0]), 1e-12f);

    ModuleBench c(create_standard_module<GuitarCabinet2Module>("44100 512 cab2"));
    c.input(1, std::vector<float>(x.begin(), x.begin() + 512));
    c.process(512);
    c.m->reset(c.m);
    c.input(1, std::vector<float>(512, 0.0f));
    c.process(512);
    EXPECT_LT(peak_level(c.out[0]), 1e-12f);
}

// Below about 12.8 kHz the shelf's corner and, below 7 kHz, the one-pole's would lie beyond what
// the designs can take: the output grew until it was no number.
TEST(GuitarCabinets, LowRatesHoldTheCornersSoTheOutputStaysFinite)
{
    ModuleBench b(create_standard_module<GuitarCabinetModule>("8000 512 cab"));
    const GuitarCabinetModule *cab = standard_module_adapter::object<GuitarCabinetModule>(b.m);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(cab->lowpass(k).a1.current, -2.0f * cosf(2.8274333f));

    ModuleBench c(create_standard_module<GuitarCabinet2Module>("8000 512 cab2"));
    const GuitarCabinet2Module *cab2 = standard_module_adapter::object<GuitarCabinet2Module>(c.m);
    EXPECT_FLOAT_EQ(cab2->shelf().a1.current, 2.0f * (1.0f - 3.0f * cosf(2.8274333f)));

    for (const char *text : {"4000 512 cab2", "8000 512 cab2", "11025 512 cab2"})
    {
        ModuleBench d(create_standard_module<GuitarCabinet2Module>(text));
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            d.input(1, std::vector<float>(512, 0.5f));
            d.process(512);
            for (float v : d.out[0])
            {
                ASSERT_TRUE(std::isfinite(v)) << text << " block " << block;
                peak = fmaxf(peak, fabsf(v));
            }
        }
        EXPECT_LT(peak, 100.0f) << text;
    }
}
