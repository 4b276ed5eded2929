#include "modules/effects/creators.h"
#include "modules/effects/sync_ping_pong_delay.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum
{
    STEPS = 1,
    PAN = 3,
    CUTOFF = 4,
    DELAY = 5,
    FEEDBACK = 6,
    MIX = 7,
    SYNC = 8,
    DRY = 9,
    WET = 10,
    FEEDBACK_MODULATOR = 2749,
    ON = 65535
};

const float centreGain = 0.8525207f; // the pan law at the centre
const float wet = 0.5f;              // a fresh module's wet gain

typedef std::function<std::array<float, 3>(int)> Inputs; // clock, left, right at a time

std::array<float, 3> silence(int)
{
    return {0.0f, 0.0f, 0.0f};
}

// Page marks for lines a test lends, freed with it.
struct LentPages
{
    t_written_pages pages{};
    explicit LentPages(size_t floats) { written_pages_init(&pages, floats); }
    ~LentPages() { written_pages_free(&pages); }
    LentPages(const LentPages &) = delete;
    LentPages &operator=(const LentPages &) = delete;
};

// A delay with its outputs recorded over time. At 1000 Hz (on 65,536-float lines of the rig's
// own) every second is a thousand samples, so long delays render quickly.
struct DelayRig
{
    std::vector<float> lineL, lineR; // lent lines; declared first, so they outlive the module
    LentPages written{1 << 16};
    ModuleBench bench;
    std::vector<float> left, right;
    int now = 0;

    explicit DelayRig(t_module *m) : bench(m) {}
    DelayRig() : lineL(1 << 16), lineR(1 << 16), bench(lent(lineL, lineR, &written.pages)) {}

    static t_module *lent(std::vector<float> &l, std::vector<float> &r, t_written_pages *dirty)
    {
        return build_sync_ping_pong_delay("pp", 1000.0f, l.data(), r.data(), (int)l.size(), false,
                                          dirty);
    }

    void render(int n, const Inputs &in = silence)
    {
        while (n > 0)
        {
            const int k = n < 512 ? n : 512;
            for (int i = 0; i < k; ++i)
            {
                const std::array<float, 3> v = in(now + i);
                for (int p = 0; p < 3; ++p)
                    bench.in[(size_t)p][(size_t)i] = v[(size_t)p];
            }
            bench.process(k);
            left.insert(left.end(), bench.out[0].begin(), bench.out[0].begin() + k);
            right.insert(right.end(), bench.out[1].begin(), bench.out[1].begin() + k);
            now += k;
            n -= k;
        }
    }
    void load(const std::string &block)
    {
        std::istringstream in(block);
        bench.m->load_state(bench.m, in);
    }
    std::string save()
    {
        std::ostringstream out;
        bench.m->save_state(bench.m, out, " ");
        return out.str();
    }
    int get(int id) { return bench.get(id).second.value.i; }
};

// An impulse on the left input at time `at`.
Inputs leftImpulse(int at)
{
    return [at](int t) { return std::array<float, 3>{0.0f, t == at ? 1.0f : 0.0f, 0.0f}; };
}

// Rising edges at every multiple of `period` before `until`, high for one sample.
Inputs pulses(int period, int until, const Inputs &audio = silence)
{
    return [=](int t)
    {
        std::array<float, 3> v = audio(t);
        v[0] = t < until && t % period == 0 ? 1.0f : 0.0f;
        return v;
    };
}

// The times at which a channel is not zero.
std::vector<int> nonZero(const std::vector<float> &samples)
{
    std::vector<int> at;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            at.push_back((int)i);
    return at;
}
} // namespace

TEST(SyncPingPongDelay, FreshModuleEchoesFourBeatsOf120BpmThroughAnOpenLowPass)
{
    DelayRig rig(create_sync_ping_pong_delay("44100 512 pp"));
    ASSERT_NE(rig.bench.m, nullptr);
    EXPECT_STREQ(rig.bench.m->type_name, "sync_ping_pong_delay");
    EXPECT_EQ(module_version(rig.bench.m), 2);
    EXPECT_EQ(rig.get(STEPS), 14);
    EXPECT_EQ(rig.get(SYNC), 1);
    rig.render(88201, leftImpulse(0));
    EXPECT_EQ(nonZero(rig.left), (std::vector<int>{0, 88200}));
    EXPECT_EQ(rig.left[0], 1.0f) << "dry gain 1";
    // 4000 Hz an octave up is above the rate's reach: the low-pass passes the echo unchanged.
    EXPECT_EQ(rig.left[88200], wet * centreGain);
    EXPECT_EQ(nonZero(rig.right), std::vector<int>{}) << "the cross echo comes a period later";
}

TEST(SyncPingPongDelay, CreationTextsAndBuildersWithoutUsableLinesGiveNoModule)
{
    for (const char *text : {"", "44100 512", "fast 512 pp", "0 512 pp", "-44100 512 pp"})
        EXPECT_EQ(create_sync_ping_pong_delay(text), nullptr) << '"' << text << '"';
    std::vector<float> a(1024), b(1024);
    LentPages pages(1024);
    t_written_pages *dirty = &pages.pages;
    EXPECT_EQ(build_sync_ping_pong_delay("pp", 44100.0f, nullptr, b.data(), 1024, false, dirty),
              nullptr);
    EXPECT_EQ(build_sync_ping_pong_delay("pp", 44100.0f, a.data(), nullptr, 1024, false, dirty),
              nullptr);
    EXPECT_EQ(build_sync_ping_pong_delay("pp", 44100.0f, a.data(), b.data(), 1024, false, nullptr),
              nullptr)
        << "lent lines without their page marks";
    for (int length : {0, -1024, 1000})
        EXPECT_EQ(
            build_sync_ping_pong_delay("pp", 44100.0f, a.data(), b.data(), length, false, dirty),
            nullptr)
            << length;
}

TEST(SyncPingPongDelay, LineLengthsHoldFortySecondsAtEveryRateClass)
{
    const struct
    {
        float rate;
        int length;
    } cases[] = {{22050.0f, 1 << 20}, {24000.0f, 1 << 20}, {44100.0f, 1 << 21},
                 {48000.0f, 1 << 21}, {96000.0f, 1 << 22}, {192000.0f, 1 << 23}};
    for (const auto &c : cases)
    {
        EXPECT_EQ(sync_ping_pong_delay_line_length(c.rate), c.length) << c.rate;
        EXPECT_GT((float)c.length, 40.0f * c.rate) << c.rate;
    }
}

// Values up to 5 are seconds, larger ones samples at 44,100 Hz; saving writes samples.
TEST(SyncPingPongDelay, StateDelayIsSecondsUpToFiveAndSamplesAt44100Beyond)
{
    const struct
    {
        const char *value;
        int echo; // samples at 1000 Hz
        const char *saved;
    } cases[] = {{"5", 5000, "220500"},
                 {"22050", 500, "22050"},
                 {"0.25", 250, "11025"},
                 {"0.5", 500, "22050"},
                 {"88200", 2000, "88200"}};
    for (const auto &c : cases)
    {
        DelayRig rig;
        rig.load(std::string(" delay ") + c.value + "\n}\n");
        EXPECT_EQ(rig.get(SYNC), 0) << "a block without a sync line is free: " << c.value;
        rig.render(c.echo + 1, leftImpulse(0));
        EXPECT_EQ(nonZero(rig.left), (std::vector<int>{0, c.echo})) << c.value;
        EXPECT_NE(rig.save().find(std::string(" delay        ") + c.saved + "\n"),
                  std::string::npos)
            << rig.save();
    }
}

// The effect rack's three delay presets load and save back as they were written.
TEST(SyncPingPongDelay, RackPresetsLoadAndSaveBack)
{
    const struct
    {
        const char *feedback, *cutoff, *angle;
        int pan;
    } presets[] = {{"0.390625", "3309.29", "0.85", 19},
                   {"0.33", "13962.1", "0.5", 64},
                   {"0.484375", "500", "0.5", 64}};
    for (const auto &p : presets)
    {
        const std::string block = std::string(" steps_param  0\n delay        22050\n") +
                                  " feedback     " + p.feedback + "\n cutoff       " + p.cutoff +
                                  "\n angle        " + p.angle +
                                  "\n dry          1\n wet          0.5\n"
                                  " sync         0\n bypass       0\n";
        DelayRig rig;
        rig.load(block + "}\n");
        EXPECT_EQ(rig.save(), block) << p.cutoff;
        EXPECT_EQ(rig.get(STEPS), 0);
        EXPECT_EQ(rig.get(SYNC), 0);
        EXPECT_EQ(rig.get(ON), 1);
        EXPECT_EQ(rig.get(PAN), p.pan);
        EXPECT_EQ(rig.get(MIX), 42) << "wet 0.5 of 1.5";
        rig.render(501, leftImpulse(0));
        EXPECT_EQ(rig.left[499], 0.0f);
        EXPECT_NE(rig.left[500], 0.0f) << "0.5 s at once: " << p.cutoff;
    }
}

// The balance feeds the lines by the cubic pan law: angle 0 sends everything to the right.
TEST(SyncPingPongDelay, AngleSplitsTheInputByTheCubicPanLaw)
{
    const struct
    {
        const char *angle;
        float left, right;
    } cases[] = {{"0", 0.0f, 0.9743092f}, {"1", 0.9743092f, 0.0f}, {"0.5", centreGain, centreGain}};
    for (const auto &c : cases)
    {
        DelayRig rig;
        rig.load(std::string(" delay 0.1\n angle ") + c.angle + "\n}\n");
        rig.render(201); // the gains glide over 100 samples
        rig.render(
            101,
            [](int t) {
                return std::array<float, 3>{0.0f, t == 201 ? 1.0f : 0.0f, t == 201 ? 1.0f : 0.0f};
            });
        EXPECT_NEAR(rig.left[301], wet * c.left, 1e-6f) << c.angle;
        EXPECT_NEAR(rig.right[301], wet * c.right, 1e-6f) << c.angle;
    }
}

// Each crossing multiplies the echo by the feedback, its companion added, at most 0.9921875.
TEST(SyncPingPongDelay, FeedbackWithItsCompanionIsHeldBelowOne)
{
    const struct
    {
        int message;
        float companion, gain;
    } cases[] = {{128, 0.0f, 0.9921875f},
                 {128, 0.5f, 0.9921875f},
                 {64, 0.0f, 0.5f},
                 {64, 0.25f, 0.75f},
                 {32, -1.0f, 0.0f}};
    for (const auto &c : cases)
    {
        DelayRig rig;
        rig.load(" delay 0.1\n}\n");
        rig.bench.set(FEEDBACK, MESSAGE_MIDI_INT, (float)c.message);
        rig.bench.set(FEEDBACK_MODULATOR, MESSAGE_MIDI_FLOAT, c.companion);
        rig.render(201, leftImpulse(0));
        ASSERT_NE(rig.left[100], 0.0f);
        EXPECT_FLOAT_EQ(rig.right[200] / rig.left[100], c.gain)
            << c.message << " + " << c.companion;
    }
}

// Moving the free delay by message discards the echoes in the lines; without it they play.
TEST(SyncPingPongDelay, DelayMessageEmptiesTheLines)
{
    for (bool message : {false, true})
    {
        DelayRig rig;
        rig.load(" delay 0.1\n}\n");
        rig.render(50, leftImpulse(0));
        if (message)
            rig.bench.set(DELAY, MESSAGE_MIDI_INT, 3.0f); // 0.05 s and a little
        rig.render(200);
        const std::vector<int> expected = message ? std::vector<int>{0} : std::vector<int>{0, 100};
        EXPECT_EQ(nonZero(rig.left), expected) << message;
    }
}

// The first measured unit is taken at once, the next one glides over a second without emptying
// the lines.
TEST(SyncPingPongDelay, MeasuredLengthJumpsFirstThenGlidesForASecond)
{
    DelayRig rig;
    rig.bench.set(FEEDBACK, MESSAGE_MIDI_INT, 0.0f);
    rig.bench.set(DRY, MESSAGE_MIDI_INT, 0.0f);
    rig.bench.set(STEPS, MESSAGE_MIDI_INT, 20.0f); // one unit
    // Period 4 up to the 60th edge (t 236: 237 samples since creation), then period 8.
    const Inputs clock = [](int t)
    {
        const bool edge = t <= 236 ? t % 4 == 0 : t <= 716 && (t - 236) % 8 == 0;
        return std::array<float, 3>{edge ? 1.0f : 0.0f, (float)t, 0.0f};
    };
    rig.render(2000, clock);
    // The left line holds the ramp t times the centre gain: the output tells the delay.
    const auto delayAt = [&](int t) { return (float)t - rig.left[(size_t)t] / (wet * centreGain); };
    for (int t : {300, 500, 715})
        EXPECT_NEAR(delayAt(t), 237.0f, 1e-3f) << t;
    // The 120th edge, at t 716, starts the glide with its first step.
    const float k = 6.2831855f / 1000.0f; // the glide's one-pole coefficient
    for (int n : {0, 99, 499, 998})
    {
        // While it glides the quadratic reads sit half a sample further back.
        const float expected = 480.0f - 243.0f * powf(1.0f - k, (float)(n + 1)) + 0.5f;
        EXPECT_NEAR(delayAt(716 + n), expected, 0.05f) << n;
    }
    for (int t = 718; t < 1716; ++t)
        ASSERT_LT(fabsf(delayAt(t) - delayAt(t - 1)), 2.0f) << t;
    for (int t : {1716, 1999})
        EXPECT_NEAR(delayAt(t), 480.0f, 1e-3f) << t;
}

// A unit measured long enough for 40 s or more gives the maximum, also the first time.
TEST(SyncPingPongDelay, MeasuredLengthIsHeldToFortySeconds)
{
    const struct
    {
        int period, echo;
    } cases[] = {{100, 4 * (59 * 100 + 1)}, {170, 40000}, {300, 40000}};
    for (const auto &c : cases)
    {
        DelayRig rig;
        const int start = 60 * c.period;
        rig.render(start, pulses(c.period, 59 * c.period + 1));
        rig.render(c.echo + 1, leftImpulse(start));
        EXPECT_EQ(nonZero(rig.left), (std::vector<int>{start, start + c.echo})) << c.period;
    }
}

// Divisions above the table are the last one; index 0 with sync switched on keeps the last.
TEST(SyncPingPongDelay, StepsSelectTheDivisionOfAHalfSecondBeat)
{
    const struct
    {
        int steps, stored, echo;
    } cases[] = {{30, 24, 83}, {24, 24, 83}, {20, 20, 500}, {8, 8, 8000}, {14, 14, 2000}};
    for (const auto &c : cases)
    {
        DelayRig rig;
        rig.bench.set(STEPS, MESSAGE_MIDI_FLOAT, (float)c.steps);
        EXPECT_EQ(rig.get(STEPS), c.stored) << c.steps;
        rig.render(c.echo + 1, leftImpulse(0));
        EXPECT_EQ(nonZero(rig.left), (std::vector<int>{0, c.echo})) << c.steps;
    }

    DelayRig rig;
    rig.bench.set(STEPS, MESSAGE_MIDI_INT, 20.0f);
    rig.bench.set(SYNC, MESSAGE_MIDI_INT, 0.0f);
    rig.bench.set(STEPS, MESSAGE_MIDI_INT, 0.0f);
    rig.bench.set(SYNC, MESSAGE_MIDI_INT, 1.0f);
    EXPECT_EQ(rig.get(SYNC), 1);
    rig.render(120, pulses(2, 119)); // the first unit measured: 119 samples
    rig.render(120, leftImpulse(120));
    EXPECT_EQ(nonZero(rig.left), (std::vector<int>{120, 239})) << "division 20 kept";
}

TEST(SyncPingPongDelay, BypassPassesTheInputsExactlyAndSwitchingOnRestartsSilent)
{
    DelayRig rig;
    rig.load(" delay 0.1\n}\n");
    rig.render(10, leftImpulse(0));
    rig.bench.set(ON, MESSAGE_MIDI_INT, 0.0f);
    EXPECT_EQ(rig.get(ON), 0);
    const Inputs noise = [](int t)
    {
        const float v = sinf(0.37f * (float)t) * 0.8f;
        return std::array<float, 3>{v, v * 0.5f, -v};
    };
    rig.render(300, noise);
    for (int t = 10; t < 310; ++t)
    {
        ASSERT_EQ(rig.left[(size_t)t], noise(t)[1]) << t;
        ASSERT_EQ(rig.right[(size_t)t], noise(t)[2]) << t;
    }
    rig.bench.set(ON, MESSAGE_MIDI_INT, 1.0f);
    rig.render(300);
    for (int t = 310; t < 610; ++t)
        ASSERT_EQ(rig.left[(size_t)t], 0.0f) << "the echo of t 0 is gone: " << t;
}

// The rack resets a delay when it switches to it; lines lent to all three delays then hold what
// another one played, so a reset empties them, as the page marks they share say.
TEST(SyncPingPongDelay, ResetOnLentLinesForgetsWhatAnotherDelayPlayed)
{
    std::vector<float> l(1 << 16), r(1 << 16);
    LentPages dirty(1 << 16);
    ModuleBench a(DelayRig::lent(l, r, &dirty.pages));
    ModuleBench b(DelayRig::lent(l, r, &dirty.pages));
    const auto freeDelay = [&b]
    {
        std::istringstream state(" delay 0.65\n}\n"); // 650 samples; empties b's dirty lines
        b.m->load_state(b.m, state);
    };
    freeDelay();
    b.process(512);
    b.process(88);
    freeDelay(); // b's own lines are clean now
    a.in[1][0] = 1.0f;
    a.process(512); // an impulse where b's next reads fall: 50 samples after its reset
    b.m->reset(b.m);
    b.process(512);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ(b.out[0][(size_t)i], 0.0f) << i;
        ASSERT_EQ(b.out[1][(size_t)i], 0.0f) << i;
    }
}

// A negative cutoff from state text would turn the low-pass into a growing recursion.
TEST(SyncPingPongDelay, LoadedCutoffIsHeldToSixteenHertz)
{
    for (const char *cutoff : {"-100", "-1e30"})
    {
        DelayRig rig;
        rig.load(std::string(" delay 0.1\n cutoff ") + cutoff + "\n}\n");
        EXPECT_EQ(rig.get(CUTOFF), 0) << cutoff;
        rig.render(20000, [](int t) { return std::array<float, 3>{0.0f, sinf((float)t), 0.0f}; });
        for (size_t t = 0; t < rig.left.size(); ++t)
            ASSERT_LT(fabsf(rig.left[t]) + fabsf(rig.right[t]), 4.0f) << cutoff << " " << t;
    }
}

// Posts go to a listener only when the module has one and is saved.
TEST(SyncPingPongDelay, PostsReachOnlyTheListenerOfASavedModule)
{
    const struct
    {
        const char *what;
        std::function<void(DelayRig &)> act;
        std::vector<int> ids;
    } cases[] = {
        {"sync off", [](DelayRig &r) { r.bench.set(SYNC, MESSAGE_MIDI_INT, 0.0f); }, {DELAY}},
        {"steps 0", [](DelayRig &r) { r.bench.set(STEPS, MESSAGE_MIDI_INT, 0.0f); }, {DELAY}},
        {"sync on",
         [](DelayRig &r)
         {
             r.bench.set(SYNC, MESSAGE_MIDI_INT, 0.0f);
             r.bench.set(SYNC, MESSAGE_MIDI_INT, 1.0f);
         },
         {DELAY, STEPS}},
        {"tick", [](DelayRig &r) { r.bench.m->tick(r.bench.m); }, {2}},
        {"state",
         [](DelayRig &r) { r.load(" sync 1\n}\n"); },
         {STEPS, PAN, CUTOFF, DELAY, FEEDBACK, MIX, DRY, WET, SYNC, ON}},
    };
    for (const auto &c : cases)
        for (int listening : {0, 1, 2}) // saved without a listener, unsaved, saved
        {
            DelayRig rig;
            RecordingListener listener;
            if (listening > 0)
                rig.bench.m->listener = &listener;
            module_set_saved(rig.bench.m, listening != 1);
            c.act(rig);
            EXPECT_EQ(listener.ids(), listening == 2 ? c.ids : std::vector<int>{})
                << c.what << " " << listening;
        }
}

// The per-sample form plays the bare lines and measures the sum of 62 edge intervals.
TEST(SyncPingPongDelay, PerSampleFormMeasuresAtThe62ndEdge)
{
    const struct
    {
        int period, echo, inRange;
    } cases[] = {{4, 4 * (1 + 61 * 4), 1}, {200, 40000, 0}};
    for (const auto &c : cases)
    {
        DelayRig rig;
        RecordingListener listener;
        attach_listener(rig.bench.m, &listener);
        const int start = 61 * c.period + 1; // the 62nd edge is the sample before
        std::vector<float> out;
        for (int t = 0; t < start + c.echo + 1; ++t)
        {
            rig.bench.in[0][0] = t < start && t % c.period == 0 ? 1.0f : 0.0f;
            rig.bench.in[1][0] = t == start ? 1.0f : 0.0f;
            rig.bench.m->tick(rig.bench.m);
            out.push_back(rig.bench.out[0][0]);
        }
        EXPECT_EQ(nonZero(out), (std::vector<int>{start + c.echo})) << c.period;
        EXPECT_EQ(out[(size_t)(start + c.echo)], 1.0f) << "no gain on the bare line";
        ASSERT_EQ(listener.messages.size(), out.size());
        EXPECT_EQ(listener.messages[(size_t)start - 2].value.i, 0) << c.period;
        EXPECT_EQ(listener.messages.back().value.i, c.inRange) << c.period;
    }
}
