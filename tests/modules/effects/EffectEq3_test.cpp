#include "modular/module_parameters.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/EffectEq3.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The equaliser has no type name of its own: it is made by its factory, as the rack makes it.
t_module *make_eq(int rate = 44100)
{
    return create_standard_module<EffectEq3>((std::to_string(rate) + " 512 eq").c_str());
}

void load(t_module *m, const std::string &lines)
{
    std::istringstream in(lines + "\n}\n");
    m->load_state(m, in);
}

// Output 1 for the input, in blocks of at most 512 frames.
std::vector<float> run(ModuleBench &b, const std::vector<float> &x)
{
    std::vector<float> out;
    for (size_t done = 0; done < x.size(); done += 512)
    {
        const size_t k = std::min<size_t>(512, x.size() - done);
        std::copy(x.begin() + (long)done, x.begin() + (long)(done + k), b.in[0].begin());
        b.process((int)k);
        out.insert(out.end(), b.out[0].begin(), b.out[0].begin() + (long)k);
    }
    return out;
}

// cos(2 pi f t): a constant at 0 Hz, +-1 at half the rate.
std::vector<float> tone(double frequency, double rate, size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float)cos(6.283185307179586 * frequency * (double)i / rate);
    return x;
}

// Output over input level, in dB, over the second half of the run.
double gain_db(ModuleBench &b, double frequency, double rate)
{
    const std::vector<float> x = tone(frequency, rate, 32768), y = run(b, x);
    double in = 0.0, out = 0.0;
    for (size_t i = x.size() / 2; i < x.size(); ++i)
    {
        in += (double)x[i] * x[i];
        out += (double)y[i] * y[i];
    }
    return 10.0 * log10(out / in);
}

std::vector<float> impulse_at(size_t at, size_t n)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// The largest difference between two responses from frame `from` on.
float difference_from(const std::vector<float> &a, const std::vector<float> &b, size_t from)
{
    float d = 0.0f;
    for (size_t i = from; i < a.size(); ++i)
        d = std::max(d, fabsf(a[i] - b[i - from]));
    return d;
}
} // namespace

TEST(EffectEq3, DefaultsSitAtMidi63WithAPlainValueOfOneAndPassTheInput)
{
    ModuleBench b(make_eq());
    ASSERT_NE(b.m, nullptr);
    EXPECT_STREQ(b.m->type_name, "effect_eq_3");
    for (int id : {1, 2, 3})
    {
        const auto answer = b.get(id);
        EXPECT_EQ(answer.first, 0) << id;
        EXPECT_EQ(answer.second.value.f, 63.0f) << id;
        t_message reply{};
        ASSERT_EQ(module_query_parameter(b.m, id, &reply), 0) << id;
        EXPECT_EQ(reply.value.f, 1.0f) << id;
    }
    const std::vector<float> x = tone(1234.5, 44100.0, 4096), y = run(b, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-5f) << i;
}

TEST(EffectEq3, EachBandHasItsGainAtItsEndAndTheRootOfItAtItsPoint)
{
    struct Case
    {
        const char *line;
        double frequency, db;
    } cases[] = {
        {"low_gain 10", 0.0, 20.0},      {"low_gain 10", 100.0, 10.0},
        {"low_gain 0.1", 0.0, -20.0},    {"low_gain 10", 22050.0, 0.0},
        {"mid_gain 10", 800.0, 20.0},    {"mid_gain 0.1", 800.0, -20.0},
        {"mid_gain 10", 0.0, 0.0},       {"high_gain 10", 6400.0, 10.0},
        {"high_gain 10", 22050.0, 20.0}, {"high_gain 10", 0.0, 0.0},
    };
    for (const Case &c : cases)
    {
        ModuleBench b(make_eq());
        load(b.m, c.line);
        EXPECT_NEAR(gain_db(b, c.frequency, 44100.0), c.db, 0.05) << c.line << " " << c.frequency;
    }
}

// The message lands at frame 0: frames 0 to 29 are on the glide, frame 30 is the new design
// exactly, so an impulse from there on answers as a band loaded from state text does.
TEST(EffectEq3, AGainMessageGlidesThirtyFramesAndTheThirtyFirstIsOnTheNewDesign)
{
    ModuleBench settled(make_eq());
    load(settled.m, "low_gain 10");
    const std::vector<float> reference = run(settled, impulse_at(0, 512));
    struct Case
    {
        size_t at;
        bool onNewDesign;
    } cases[] = {{29, false}, {30, true}, {40, true}};
    for (const Case &c : cases)
    {
        ModuleBench b(make_eq());
        b.set(1, MESSAGE_VALUE, 10.0f);
        const std::vector<float> y = run(b, impulse_at(c.at, 512 + c.at));
        const float d = difference_from(y, reference, c.at);
        if (c.onNewDesign)
            EXPECT_LT(d, 1e-9f) << c.at;
        else
            EXPECT_GT(d, 1e-5f) << c.at;
    }
}

TEST(EffectEq3, StateTextAndResetSettleTheBandsAndClearTheirHistory)
{
    ModuleBench settled(make_eq());
    load(settled.m, "low_gain 10\nmid_gain 0.3\nhigh_gain 4");
    const std::vector<float> reference = run(settled, impulse_at(0, 512));
    const std::vector<float> noise = tone(3000.0, 44100.0, 300);
    struct Case
    {
        const char *how;
    } cases[] = {{"state"}, {"reset"}};
    for (const Case &c : cases)
    {
        ModuleBench b(make_eq());
        b.set(1, MESSAGE_VALUE, 10.0f);
        b.set(2, MESSAGE_VALUE, 0.3f);
        b.set(3, MESSAGE_VALUE, 4.0f);
        run(b, std::vector<float>(noise.begin(), noise.begin() + 10)); // mid-glide
        if (std::string(c.how) == "state")
            load(b.m, "low_gain 10\nmid_gain 0.3\nhigh_gain 4");
        else
        {
            run(b, noise);
            b.m->reset(b.m);
        }
        EXPECT_LT(difference_from(run(b, impulse_at(0, 512)), reference, 0), 1e-9f) << c.how;
    }
}

// At 12.8 kHz and below the high shelf's 6400 Hz reaches half the rate (and at the lowest rates
// the other bands' points do): each is held below it, so the ends keep their gains.
TEST(EffectEq3, AtLowRatesEachBandsPointIsHeldBelowHalfTheRate)
{
    for (int rate : {12800, 8000, 1000, 150})
    {
        ModuleBench b(make_eq(rate));
        ASSERT_NE(b.m, nullptr) << rate;
        load(b.m, "low_gain 10\nmid_gain 10\nhigh_gain 10");
        EXPECT_NEAR(gain_db(b, 0.0, rate), 20.0, 0.02) << rate;
        EXPECT_NEAR(gain_db(b, rate / 2.0, rate), 20.0, 0.02) << rate;
    }
}
