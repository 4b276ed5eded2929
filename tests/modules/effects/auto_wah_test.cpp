// The auto-wah: where its filter sits at rest, how fast the level follower rises, when the filter
// is redesigned and cleared, how cutoff changes glide, the fades of switching and the sweep
// designs driven beyond their range.
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <math.h>
#include <sstream>
#include <vector>

namespace
{
enum
{
    CUTOFF = 1,
    RESONANCE = 2,
    DEPTH = 3,
    SELECTOR = 5,
    ON_OFF = 65535
};

const float rate = 44100.0f;

struct WahRig
{
    ModuleBench bench;
    std::vector<float> in, out;
    std::function<float(int)> audio = [](int) { return 0.0f; };

    explicit WahRig(t_module *(*creator)(const char *)) : bench(creator("44100 512 aw")) {}
    void render(int n)
    {
        for (int done = 0; done < n;)
        {
            const int k = n - done < 512 ? n - done : 512;
            for (int i = 0; i < k; ++i)
            {
                const float v = audio((int)in.size());
                bench.in[0][(size_t)i] = v;
                in.push_back(v);
            }
            bench.process(k);
            out.insert(out.end(), bench.out[0].begin(), bench.out[0].begin() + k);
            done += k;
        }
    }
    void set(int id, float value) { bench.set(id, MESSAGE_VALUE, value); }
    float peak(int from, int to) const
    {
        float p = 0.0f;
        for (int t = from; t < to; ++t)
            p = std::max(p, fabsf(out[(size_t)t]));
        return p;
    }
};

std::function<float(int)> sine(float amplitude, float hz)
{
    return [=](int t) { return amplitude * sinf(6.2831855f * hz * (float)t / rate); };
}
} // namespace

// With depth 0 the band-pass of design 0 sits at the cutoff, held to 20 .. 5000 Hz for the
// auto-wah; the -20 dB variant halves the cutoff first and holds it to 430 .. 2200 Hz.
TEST(AutoWah, AtDepthZeroTheBandPassSitsAtTheCutoff)
{
    const struct
    {
        t_module *(*creator)(const char *);
        float cutoff, centre;
    } cases[] = {{create_auto_wah, 976.0f, 976.0f},
                 {create_auto_wah, 400.0f, 400.0f},
                 {create_auto_wah_minus_20_db, 972.6253f, 486.3f},
                 {create_auto_wah_minus_20_db, 600.0f, 430.0f},
                 {create_auto_wah_minus_20_db, 2200.0f, 1100.0f}};
    for (const auto &c : cases)
    {
        float response[3];
        const float ratios[3] = {0.97f, 1.0f, 1.03f};
        for (int k = 0; k < 3; ++k)
        {
            WahRig r(c.creator);
            r.set(DEPTH, 0.0f);
            r.set(CUTOFF, c.cutoff);
            r.audio = sine(0.1f, c.centre * ratios[k]);
            r.render(12000);
            response[k] = r.peak(8000, 12000);
        }
        EXPECT_GT(response[1], response[0]) << c.cutoff;
        EXPECT_GT(response[1], response[2]) << c.cutoff;
    }
}

// The follower is ten one-pole stages of coefficient 10 x 2 pi / 44100 = 0.0014248. Driven by a
// sine of mean level 2 with depth 1, the notch of design 4 moves from 400 Hz to 800 Hz, an octave,
// when the stages have reached half their level: there the output at 800 Hz dips.
TEST(AutoWah, FollowerRisesWithItsTenStagesAtTenHertz)
{
    const float w = 0.0014248f;
    float stages[10] = {};
    int half = 0;
    for (; stages[9] < 0.5f; ++half)
    {
        float feed = 1.0f;
        for (float &s : stages)
            feed = s = s + w * (feed - s);
    }
    WahRig r(create_auto_wah);
    r.set(SELECTOR, 4.0f);
    r.set(RESONANCE, 4.0f);
    r.set(CUTOFF, 400.0f);
    r.set(DEPTH, 1.0f);
    r.audio = sine(3.1415927f, 800.0f);
    r.render(3 * half);
    int quietest = 0;
    float least = 1e9f;
    for (int t = 2500; t + 100 <= 3 * half; t += 100)
        if (r.peak(t, t + 100) < least)
        {
            least = r.peak(t, t + 100);
            quietest = t;
        }
    EXPECT_NEAR(quietest, half, 600) << "half level after " << half << " samples";
    EXPECT_LT(least, 0.3f) << quietest;
}

// A selector change redesigns at the next sample on a cleared memory: a filter still ringing
// falls silent at once, where one left alone rings on.
TEST(AutoWah, SelectorChangeClearsTheFilterMemoryAtTheNextSample)
{
    for (bool change : {false, true})
    {
        WahRig r(create_auto_wah);
        r.set(DEPTH, 0.0f);
        r.set(RESONANCE, 30.0f);
        r.set(SELECTOR, 2.0f);
        const auto tone = sine(0.5f, 700.0f);
        r.audio = [&](int t) { return t < 3000 ? tone(t) : 0.0f; };
        r.render(3000);
        if (change)
            r.set(SELECTOR, 1.0f);
        r.render(100);
        const float ringing = r.peak(3000, 3100);
        if (change)
            EXPECT_LT(ringing, 1e-12f);
        else
            EXPECT_GT(ringing, 1e-3f);
    }
}

// Redesigns fall every 401 samples from the first sample on, and a new cutoff takes ten of them:
// from 500 to 2000 Hz the low-pass opens step by step until the tenth, at 8020 + 9 x 401.
TEST(AutoWah, CutoffChangesGlideOverTenRedesigns)
{
    WahRig r(create_auto_wah);
    r.set(SELECTOR, 1.0f);
    r.set(RESONANCE, 0.7f);
    r.set(DEPTH, 0.0f);
    r.set(CUTOFF, 500.0f);
    r.audio = sine(0.1f, 3000.0f);
    r.render(8000);
    r.set(CUTOFF, 2000.0f);
    r.render(8000);
    const float before = r.peak(7000, 8000), settled = r.peak(13000, 16000);
    EXPECT_NEAR(r.peak(8000, 8020), before, before * 0.01f) << "no redesign before 8020";
    EXPECT_GT(r.peak(8100, 8400), before * 1.02f) << "the first step at 8020";
    EXPECT_LT(r.peak(11300, 11620), settled * 0.97f) << "nine steps of ten";
    EXPECT_NEAR(r.peak(11700, 12000), settled, settled * 0.01f);
}

// A new module fades in over 50 ms; a state load switches at once. Off by message fades to the
// dry signal over 50 ms and then passes it untouched.
TEST(AutoWah, SwitchingFadesOverFiftyMilliseconds)
{
    WahRig fading(create_auto_wah), loaded(create_auto_wah);
    std::istringstream state(" on_off 1\n}\n");
    loaded.bench.m->load_state(loaded.bench.m, state);
    fading.audio = loaded.audio = sine(0.4f, 600.0f);
    fading.render(4000);
    loaded.render(4000);
    const int length = 2205;
    for (int t = 0; t < 4000; ++t)
    {
        const float f = t < length ? (float)t / (float)length : 1.0f;
        const float mixed = (1.0f - f) * loaded.in[(size_t)t] + f * loaded.out[(size_t)t];
        ASSERT_NEAR(fading.out[(size_t)t], mixed, 1e-5f) << t;
    }
    fading.set(ON_OFF, 0.0f);
    fading.render(4000);
    EXPECT_NE(fading.out[4000 + 1000], fading.in[4000 + 1000]);
    for (int t = 4000 + length; t < 8000; ++t)
        ASSERT_EQ(fading.out[(size_t)t], fading.in[(size_t)t]) << t;
}

// The sweep designs' Q falls to 0 at 2642.5 Hz and below 0 beyond; the auto-wah does not hold
// their frequency, so a loud input would drive the section unstable. Q is held at its value at
// 2200 Hz, so the output stays finite.
TEST(AutoWah, SweepDesignsDrivenPastTheirRangeKeepAPositiveQ)
{
    for (int design : {5, 6})
    {
        WahRig r(create_auto_wah);
        r.set(SELECTOR, (float)design);
        r.set(CUTOFF, 2200.0f);
        r.set(DEPTH, 20.0f);
        r.audio = [](int t) { return 0.9f * sinf(0.05f * (float)t) * sinf(0.0007f * (float)t); };
        r.render(30000);
        for (float v : r.out)
            ASSERT_TRUE(std::isfinite(v)) << design;
        EXPECT_GT(r.peak(20000, 30000), 0.0f) << design;
    }
}
