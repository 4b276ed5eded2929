// The tremolo family: its clock rates free and synced, the triangle and the square, the stereo
// modulation, the gain compensation of the wave-mix variant, switching, reset, older states and
// the lamp posts.
#include "modular/state_text.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <functional>
#include <math.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum
{
    DEPTH = 2,
    WAVE_TYPE = 3,
    MONO_STEREO = 5,
    LAMP = 6,
    SPEED = 9,
    SYNC_INDEX = 10,
    ON_OFF = 65535
};

const float rate = 44100.0f;

// One tremolo at 44.1 kHz with its two outputs recorded; the audio inputs carry `level`, the
// clock input (where there is one) what `clock` gives at each time.
struct TremoloRig
{
    ModuleBench bench;
    std::vector<float> left, right;
    float level = 1.0f;
    std::function<float(int)> clock = [](int) { return 0.0f; };
    int now = 0;

    explicit TremoloRig(t_module *(*creator)(const char *)) : bench(creator("44100 512 trem")) {}
    int version() const { return module_version(bench.m); }
    void render(int n)
    {
        while (n > 0)
        {
            const int k = n < 512 ? n : 512;
            for (int i = 0; i < k; ++i)
            {
                if (version() == 1)
                    bench.in[0][(size_t)i] = level;
                else
                {
                    bench.in[0][(size_t)i] = clock(now + i);
                    for (size_t p = 2; p < bench.in.size(); ++p)
                        bench.in[p][(size_t)i] = level;
                }
            }
            bench.process(k);
            left.insert(left.end(), bench.out[0].begin(), bench.out[0].begin() + k);
            right.insert(right.end(), bench.out[1].begin(), bench.out[1].begin() + k);
            now += k;
            n -= k;
        }
    }
    void set(int id, float value) { bench.set(id, MESSAGE_VALUE, value); }
    void load(const char *body, int version)
    {
        std::istringstream in(body);
        module_load_block(bench.m, in, "tremolo", version);
    }
    std::string save()
    {
        std::ostringstream out;
        bench.m->save_state(bench.m, out, "");
        return out.str();
    }
    // The value saved for a parameter; NaN when it is not saved.
    float saved(const std::string &name)
    {
        std::istringstream lines(save());
        std::string key;
        float value = 0.0f;
        while (lines >> key >> value)
            if (key == name)
                return value;
        return NAN;
    }
};
} // namespace

// Speed 120 is one cycle per beat: 2 / rate per sample, and with depth 1 the left output is the
// input times 1 + t, so it reads 4p while the phase p is in its first half.
TEST(Tremolo, Speed120AdvancesTwoOverTheRatePerSample)
{
    TremoloRig r(create_tremolo);
    r.render(10000);
    for (int i = 1000; i < 10000; i += 500)
    {
        EXPECT_NEAR(r.left[(size_t)i], 4.0f * (float)i * 2.0f / rate, 1e-3f) << i;
        EXPECT_EQ(r.right[(size_t)i], r.left[(size_t)i]) << i;
    }
}

// The sum of the two channels shows the gain; their difference the opposite modulations.
TEST(Tremolo, StereoModulationsAreOppositeAroundTheSettledGain)
{
    const struct
    {
        t_module *(*creator)(const char *);
        float gain;
    } cases[] = {{create_tremolo, 1.0f},
                 {create_drask_tremolo, 1.0f},
                 {create_tremolo_with_wave_mix, 0.7071f}};
    for (const auto &c : cases)
    {
        TremoloRig r(c.creator);
        r.level = 0.5f;
        r.set(MONO_STEREO, 1.0f);
        r.render(25000);
        float swing = 0.0f, peak = 0.0f;
        for (size_t i = 2000; i < 25000; ++i)
        {
            ASSERT_NEAR(r.left[i] + r.right[i], 2.0f * c.gain * 0.5f, 6e-4f) << r.version() << i;
            swing = fmaxf(swing, r.left[i] - r.right[i]);
            peak = fmaxf(peak, r.left[i]);
        }
        EXPECT_NEAR(swing, 2.0f * c.gain * 0.5f, 0.01f) << "depth 1 swings fully";
        // The peaks of a compensated tremolo reach about 1.414 times the input.
        EXPECT_NEAR(peak / 0.5f, 2.0f * c.gain, 0.01f) << r.version();
    }
    TremoloRig mono(create_tremolo_with_wave_mix);
    mono.render(3000);
    EXPECT_EQ(mono.left, mono.right);
}

// Sync index 8 with a clock edge every 100 samples: from the second edge the clock advances
// 1 / (240 x 100 x 0.25 x beats[8]) per sample. The plain tremolo has no clock input and keeps
// the advance it had.
TEST(Tremolo, SyncedAdvanceFollowsTheClockFromItsSecondEdge)
{
    const float beats8 = tempo_division_beats()[8];
    const struct
    {
        t_module *(*creator)(const char *);
        float advance, gain;
    } cases[] = {{create_drask_tremolo, 1.0f / (240.0f * 100.0f * 0.25f * beats8), 1.0f},
                 {create_tremolo_with_wave_mix, 1.0f / (240.0f * 100.0f * 0.25f * beats8), 0.7071f},
                 {create_tremolo, 2.0f / rate, 1.0f}};
    for (const auto &c : cases)
    {
        TremoloRig r(c.creator);
        r.clock = [](int t) { return t % 100 == 0 ? 1.0f : 0.0f; };
        r.set(SYNC_INDEX, 8.0f);
        r.render(3000);
        // Both triangles rise by 4 per cycle early in the cycle.
        const float slope = (r.left[2500] - r.left[1500]) / 1000.0f;
        EXPECT_NEAR(slope / (4.0f * c.gain), c.advance, c.advance * 2e-3f) << r.version();
    }
}

TEST(Tremolo, SyncIndexBackToOffReturnsToTheSpeed)
{
    TremoloRig r(create_drask_tremolo);
    r.clock = [](int t) { return t % 100 == 0 ? 1.0f : 0.0f; };
    r.set(SYNC_INDEX, 8.0f);
    r.render(1000);
    r.set(SYNC_INDEX, 0.0f);
    r.set(SPEED, 60.0f);
    r.render(2000);
    const float slope = (r.left[2900] - r.left[2100]) / 800.0f;
    EXPECT_NEAR(slope / 4.0f, 1.0f / rate, 3e-8f);
}

// wave_type picks the whole waveform: 1 makes it the square, which starts at 0 and glides to -1
// over 53 ms once the phase is in its second half, then to +1 in the next cycle's first half.
TEST(Tremolo, WaveTypeOneMakesTheSquareTheWholeWaveform)
{
    for (auto creator : {create_tremolo, create_tremolo_with_wave_mix})
    {
        TremoloRig r(creator);
        r.set(WAVE_TYPE, 1.0f);
        r.render(30000);
        const float g = r.version() == 3 ? 0.7071f : 1.0f;
        EXPECT_NEAR(r.left[5000], g, 1e-3f) << "before the first half ends";
        EXPECT_NEAR(r.left[20000], 0.0f, 1e-3f) << r.version();
        EXPECT_NEAR(r.left[29000], 2.0f * g, 2e-3f) << r.version();
        if (r.version() == 3)
        {
            EXPECT_EQ(r.saved("wave_mix"), 1.0f);
        }
    }
}

// Off fades the depth out over 100 ms and then passes the input unchanged; on fades it back in.
TEST(Tremolo, SwitchingOffFadesOutAndThenPassesTheInput)
{
    TremoloRig r(create_tremolo);
    r.level = 0.25f;
    r.render(4000);
    r.set(ON_OFF, 0.0f);
    r.render(5000);
    EXPECT_NE(r.left[4000 + 2000], 0.25f) << "still fading";
    for (size_t i = 4000 + 4420; i < r.left.size(); ++i)
        ASSERT_EQ(r.left[i], 0.25f) << i;
    r.set(ON_OFF, 1.0f);
    r.render(6000);
    EXPECT_NE(r.left.back(), 0.25f);
}

// After reset the plain tremolos ramp their gain back in over 20 ms; the gain-compensated one
// keeps its gain target and so stays silent until its depth next changes.
TEST(Tremolo, AfterResetOnlyTheCompensatedTremoloWaitsForADepthChange)
{
    for (auto creator : {create_tremolo, create_drask_tremolo, create_tremolo_with_wave_mix})
    {
        TremoloRig r(creator);
        r.render(3000);
        r.bench.m->reset(r.bench.m);
        r.render(2000);
        const bool silent = r.version() == 3;
        EXPECT_LT(fabsf(r.left[3000]), 0.01f) << "the gain starts again from 0";
        EXPECT_EQ(r.left.back() == 0.0f, silent) << r.version();
        if (!silent)
            continue;
        r.set(DEPTH, 0.5f);
        r.render(6000);
        EXPECT_GT(r.left.back(), 0.1f) << "back once the depth moved";
    }
}

// States of the first version kept the rate as a frequency in Hz: frequency 2 is speed 120, free
// running. Later states keep their own speed and sync.
TEST(Tremolo, FirstVersionStatesTakeTheSpeedFromTheirFrequency)
{
    const char *body = " sync_index 3\n speed 90\n frequency 2\n}\n";
    const struct
    {
        t_module *(*creator)(const char *);
        int version;
        float speed, sync;
    } cases[] = {{create_tremolo, 1, 120, 0},
                 {create_tremolo_with_wave_mix, 1, 120, 0},
                 {create_drask_tremolo, 2, 90, 3},
                 {create_tremolo_with_wave_mix, 3, 90, 3}};
    for (const auto &c : cases)
    {
        TremoloRig r(c.creator);
        r.load(body, c.version);
        EXPECT_EQ(r.saved("speed"), c.speed) << c.version;
        EXPECT_EQ(r.saved("sync_index"), c.sync) << c.version;
    }
}

// Were the frequency saved, every reload of a tremolo's own state would set the speed to 60 times
// it, losing the speed that was saved.
TEST(Tremolo, ReloadingItsOwnStateKeepsTheSpeed)
{
    TremoloRig a(create_tremolo);
    a.set(SPEED, 90.0f);
    const std::string saved = a.save();
    EXPECT_EQ(saved.find("frequency"), std::string::npos) << saved;
    std::string body = saved + "}\n";
    TremoloRig b(create_tremolo);
    b.load(body.c_str(), 1);
    EXPECT_EQ(b.save(), saved);
    EXPECT_EQ(b.saved("speed"), 90.0f);
}

TEST(Tremolo, LampPostsAreMultiplesOfFourUpTo32)
{
    TremoloRig r(create_tremolo);
    RecordingListener listener;
    attach_listener(r.bench.m, &listener);
    r.render(60000);
    ASSERT_GE(listener.messages.size(), 5u);
    std::set<int> seen;
    int last = 0;
    for (const t_message &message : listener.messages)
    {
        EXPECT_EQ(message.id, LAMP);
        const int v = message.value.i;
        EXPECT_TRUE(v % 4 == 0 && v >= 0 && v <= 32) << v;
        EXPECT_NE(v, last) << "only changes are posted";
        last = v;
        seen.insert(v);
    }
    EXPECT_GE(*seen.rbegin(), 24);
}
