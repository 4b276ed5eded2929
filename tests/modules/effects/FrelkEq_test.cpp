#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/FrelkEq.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
t_module *make_eq(int rate = 44100)
{
    return create_standard_module<FrelkEq>((std::to_string(rate) + " 512 frelk").c_str());
}

// The low cut's gain: the cookbook high-pass with Q 0.7, |H|^2 = r^4 / ((1 - r^2)^2 + (r / Q)^2)
// at the prewarped frequency ratio r.
double low_cut_db(double frequency, double cutoff, double rate)
{
    const double pi = 3.141592653589793;
    const double r = tan(pi * frequency / rate) / tan(pi * cutoff / rate);
    return 10.0 * log10(r * r * r * r / ((1.0 - r * r) * (1.0 - r * r) + r * r / 0.49));
}
} // namespace

TEST(FrelkEq, DefaultsHighPassAt16HzAndOffCopiesExactly)
{
    for (double f : {8.0, 16.0, 40.0, 250.0, 3000.0, 15000.0})
    {
        ModuleBench b(make_eq());
        ASSERT_NE(b.m, nullptr);
        // Single-precision coefficients this close to 0 Hz move the skirt by a few hundredths.
        EXPECT_NEAR(gain_db(b, f, 44100.0), low_cut_db(f, 16.0, 44100.0), 0.1) << f;
    }
    const std::vector<float> x = noise(4096);
    ModuleBench off(make_eq());
    load_state(off.m, "low_cut 500\nmid_gain 5.8\nhigh_gain 0.17");
    off.set(FrelkEq::onOffId, MESSAGE_VALUE, 0.0f);
    EXPECT_EQ(render_blocks(off, x), x);
}

TEST(FrelkEq, EachSectionReachesItsGain)
{
    struct Case
    {
        const char *lines;
        double frequency, db;
    } cases[] = {
        {"mid_gain 5.8\nmid_freq 1000", 1000.0, 15.27},   // 20 log10 5.8
        {"mid_gain 0.17\nmid_freq 1000", 1000.0, -15.39}, // 20 log10 0.17
        {"mid_gain 2\nmid_freq 2500", 2500.0, 6.02},
        {"low_gain 4", 500.0, 6.02},
        {"low_gain 4", 30.0, 12.04},
        {"low_gain 0.25", 30.0, -12.04},
        {"high_gain 4", 3000.0, 6.02},
        {"high_gain 4", 22050.0, 12.04},
        {"high_gain 0.25", 22050.0, -12.04},
    };
    for (const Case &c : cases)
    {
        ModuleBench b(make_eq());
        load_state(b.m, c.lines);
        // The low cut at 16 Hz stays in the chain.
        EXPECT_NEAR(gain_db(b, c.frequency, 44100.0), c.db + low_cut_db(c.frequency, 16.0, 44100.0),
                    0.1)
            << c.lines << " at " << c.frequency;
    }
}

// The peak's width does not follow its gain: measured where the response is half its peak in
// dB, a boost of 5.8 spans about 5.2 octaves and a cut of 0.17 about 1.4.
TEST(FrelkEq, BoostsAreWiderThanCuts)
{
    struct Case
    {
        const char *gain;
        double octaves;
    } cases[] = {{"5.8", 5.2}, {"0.17", 1.4}};
    for (const Case &c : cases)
    {
        ModuleBench centre(make_eq());
        load_state(centre.m, std::string("low_cut 16\nmid_freq 1000\nmid_gain ") + c.gain);
        const double half = gain_db(centre, 1000.0, 44100.0) / 2.0;
        // Half the peak in dB, searched in eighth octaves on each side.
        double edges[2] = {0.0, 0.0};
        for (int side = 0; side < 2; ++side)
            for (double octave = 0.125; octave < 4.0; octave += 0.125)
            {
                ModuleBench b(make_eq());
                load_state(b.m, std::string("mid_freq 1000\nmid_gain ") + c.gain);
                const double f = 1000.0 * pow(2.0, side == 0 ? -octave : octave);
                if (fabs(gain_db(b, f, 44100.0)) < fabs(half))
                {
                    edges[side] = octave;
                    break;
                }
            }
        EXPECT_NEAR(edges[0] + edges[1], c.octaves, 0.3) << c.gain;
    }
}

TEST(FrelkEq, AtHighRatesTheLowCutStopsAt28Point8Hz)
{
    const std::vector<float> x = noise(8192);
    ModuleBench at16(make_eq(96000)), at28(make_eq(96000));
    load_state(at28.m, "low_cut 28");
    EXPECT_EQ(render_blocks(at16, x), render_blocks(at28, x));
    ModuleBench b(make_eq(96000));
    EXPECT_NEAR(gain_db(b, 28.8, 96000.0), low_cut_db(28.8, 28.8, 96000.0), 0.05);
}

// Each message glides its section over 30 samples, keeping the history; "mid_freq" moves the
// peak as "mid_gain" does. A state load settles.
TEST(FrelkEq, MessagesGlideThirtySamplesStateLoadsSettle)
{
    struct Case
    {
        int id;
        float value;
        const char *line;
    } cases[] = {
        {FrelkEq::lowCutId, 200.0f, "low_cut 200"},
        {FrelkEq::lowGainId, 3.0f, "low_gain 3"},
        {FrelkEq::midGainId, 3.0f, "mid_gain 3"},
        {FrelkEq::midFrequencyId, 900.0f, "mid_freq 900"},
        {FrelkEq::highGainId, 0.3f, "high_gain 0.3"},
    };
    for (const Case &c : cases)
    {
        ModuleBench settled(make_eq());
        load_state(settled.m, std::string("mid_gain 2\n") + c.line);
        const std::vector<float> reference = render_blocks(settled, impulse_at(0, 2048));
        for (size_t at : {29, 30})
        {
            ModuleBench b(make_eq());
            load_state(b.m, "mid_gain 2");
            b.set(c.id, MESSAGE_VALUE, c.value);
            const std::vector<float> y = render_blocks(b, impulse_at(at, at + 2048));
            const float d =
                largest_difference(std::vector<float>(y.begin() + (long)at, y.end()), reference);
            if (at == 29)
                EXPECT_GT(d, 1e-7f) << c.line;
            else
                EXPECT_LT(d, 1e-9f) << c.line;
        }
        ModuleBench loaded(make_eq());
        load_state(loaded.m, "mid_gain 2");
        load_state(loaded.m, c.line);
        EXPECT_LT(largest_difference(render_blocks(loaded, impulse_at(0, 2048)), reference), 1e-9f)
            << c.line;
    }
}

// At low rates the peak's top setting and the fixed shelves reach or pass half the rate (the
// high shelf below 6 kHz); their angles are held inside it, so the output stays finite.
TEST(FrelkEq, PeakAndShelvesAtLowRatesStayFinite)
{
    const std::vector<float> x = noise(8000);
    for (int rate : {2000, 4000, 5000, 6000})
    {
        ModuleBench b(make_eq(rate));
        load_state(b.m, "mid_freq 2500\nmid_gain 5.8\nlow_gain 5.8\nhigh_gain 5.8");
        EXPECT_LT(peak_level(render_blocks(b, x)), 100.0f) << rate;
    }
}

TEST(FrelkEq, StateValuesThatAreNoFiniteNumberLeaveTheirParameter)
{
    ModuleBench b(make_eq());
    load_state(b.m, "low_cut 100\nmid_gain 3");
    load_state(b.m, "low_cut nan\nmid_gain -inf\non_off inf");
    EXPECT_EQ(plain_value(b.m, FrelkEq::lowCutId), 100.0f);
    EXPECT_EQ(plain_value(b.m, FrelkEq::midGainId), 3.0f);
    EXPECT_EQ(plain_value(b.m, FrelkEq::onOffId), 1.0f);
}
