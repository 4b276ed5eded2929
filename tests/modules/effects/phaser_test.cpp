// The phaser: the dry share and its level compensation, the feedback limit, the sweep direction,
// the frequency report and switching off.
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
enum
{
    FREQUENCY = 1,
    FEEDBACK = 2,
    FREQUENCY_HZ = 5,
    INVERTER = 6,
    EXTERNAL_LFO = 9,
    VOLUME_COMPENSATION = 10,
    FEEDBACK_MODULATOR = 2745,
    ON_OFF = 65535
};

// A catalogue phaser (audio on input 1, modulation on input 2) with its output recorded.
struct PhaserRig
{
    ModuleBench bench;
    std::vector<float> out;

    // "<frequency> <feedback> <modulation> <depth>"
    explicit PhaserRig(const std::string &values)
        : bench(create_phaser(("44100 512 " + values + " ph").c_str()))
    {
    }
    // Renders n samples of audio(t) with the modulation input held at `lfo`.
    template <typename Audio>
    void render(int n, Audio audio, float lfo = 0.0f)
    {
        for (int done = 0; done < n;)
        {
            const int k = n - done < 512 ? n - done : 512;
            for (int i = 0; i < k; ++i)
            {
                bench.in[0][(size_t)i] = audio((int)out.size() + i);
                bench.in[1][(size_t)i] = lfo;
            }
            bench.process(k);
            out.insert(out.end(), bench.out[0].begin(), bench.out[0].begin() + k);
            done += k;
        }
    }
    void set(int id, float value) { bench.set(id, MESSAGE_VALUE, value); }
};

float tone(int t)
{
    return 0.5f * sinf(0.07f * (float)t) + 0.2f * sinf(0.31f * (float)t);
}
} // namespace

// The all-pass chain passes a constant unchanged, so with a constant input and no feedback the
// output shows the level compensation alone: 1 at depths 0 and 1, sqrt 2 at 0.5, and 1 throughout
// without compensation.
TEST(Phaser, LevelCompensationPeaksAtHalfDepth)
{
    const struct
    {
        const char *depth;
        float compensated, plain;
    } cases[] = {{"0", 1.0f, 1.0f}, {"0.5", 1.4142135f, 1.0f}, {"1", 1.0f, 1.0f}};
    for (const auto &c : cases)
        for (bool compensation : {true, false})
        {
            PhaserRig r(std::string("1000 0 1 ") + c.depth);
            if (compensation)
                r.set(VOLUME_COMPENSATION, 1.0f);
            r.render(4000, [](int) { return 0.25f; });
            const float gain = compensation ? c.compensated : c.plain;
            EXPECT_NEAR(r.out.back(), 0.25f * gain, 1e-4f) << c.depth << " " << compensation;
        }
}

TEST(Phaser, DepthZeroPassesTheDrySignalTimesTheCompensation)
{
    for (bool compensation : {false, true})
    {
        PhaserRig r("700 0.6 2 0");
        if (compensation)
            r.set(VOLUME_COMPENSATION, 1.0f);
        r.render(3000, tone, 0.7f);
        for (int t = 0; t < 3000; t += 7)
            ASSERT_NEAR(r.out[(size_t)t], tone(t), 1e-6f) << t;
    }
    PhaserRig wet("700 0.6 2 1");
    wet.render(3000, tone, 0.7f);
    float difference = 0.0f;
    for (int t = 0; t < 3000; ++t)
        difference = fmaxf(difference, fabsf(wet.out[(size_t)t] - tone(t)));
    EXPECT_GT(difference, 0.1f) << "depth 1 is the all-pass chain alone";
}

// A constant through the loop settles at input / (1 - f): the feedback with its modulation is
// held to 0 .. 0.9921875, so the loop gain never reaches 1.
TEST(Phaser, FeedbackWithItsModulationStaysBelowOne)
{
    const struct
    {
        float feedback, modulator, settled;
    } cases[] = {{0.5f, 0.0f, 2.0f}, {0.9921875f, 5.0f, 128.0f}, {0.5f, -5.0f, 1.0f}};
    for (const auto &c : cases)
    {
        PhaserRig r("1000 0 0 1");
        r.set(FEEDBACK, c.feedback);
        r.set(FEEDBACK_MODULATOR, c.modulator);
        r.render(40000, [](int) { return 0.001f; });
        EXPECT_NEAR(r.out.back() / 0.001f, c.settled, c.settled * 1e-3f) << c.modulator;
    }
}

// With the modulation input at +1 the inverted sweep moves the stages exactly where the plain one
// goes for -1.
TEST(Phaser, InverterReversesTheSweep)
{
    auto play = [](bool inverted, float lfo)
    {
        PhaserRig r("800 0.3 1.5 1");
        r.set(INVERTER, inverted ? 1.0f : 0.0f);
        r.render(3000, tone, lfo);
        return r.out;
    };
    const std::vector<float> down = play(false, -1.0f);
    EXPECT_EQ(play(true, 1.0f), down);
    EXPECT_NE(play(false, 1.0f), down);
}

// The frequency is reported in whole hertz as id 5; asking for id 1 also posts it.
TEST(Phaser, QueryingTheFrequencyPostsItInWholeHertz)
{
    PhaserRig r("1000.7 0.5 1 0.5");
    const auto hz = r.bench.get(FREQUENCY_HZ);
    EXPECT_EQ(hz.first, 0);
    EXPECT_EQ(hz.second.kind, MESSAGE_MIDI_INT);
    EXPECT_EQ(hz.second.value.i, 1000);
    EXPECT_EQ(r.bench.get(FREQUENCY).first, 0) << "a listener is not needed";

    RecordingListener listener;
    attach_listener(r.bench.m, &listener);
    const auto frequency = r.bench.get(FREQUENCY);
    EXPECT_EQ(frequency.first, 0);
    EXPECT_EQ(frequency.second.id, FREQUENCY);
    ASSERT_EQ(listener.ids(), std::vector<int>{FREQUENCY_HZ});
    EXPECT_EQ(listener.messages[0].value.i, 1000);
    listener.messages.clear();
    r.bench.get(EXTERNAL_LFO);
    EXPECT_TRUE(listener.messages.empty());
    // A new frequency is reported the same way.
    r.set(FREQUENCY, 250.0f);
    ASSERT_EQ(listener.ids(), std::vector<int>{FREQUENCY_HZ});
    EXPECT_EQ(listener.messages[0].value.i, 250);
}

// Off fades to the dry signal over 0.1 s, then passes the input untouched.
TEST(Phaser, SwitchingOffFadesToTheInput)
{
    PhaserRig r("900 0.5 1 1");
    r.render(1000, tone, 0.3f);
    r.set(ON_OFF, 0.0f);
    r.render(6000, tone, 0.3f);
    EXPECT_GT(fabsf(r.out[1000 + 2000] - tone(3000)), 1e-4f) << "still fading";
    for (int t = 1000 + 4410; t < 7000; ++t)
        ASSERT_EQ(r.out[(size_t)t], tone(t)) << t;
}

TEST(Phaser, CreationTextsWithoutUsableNumbersGiveNoModule)
{
    const struct
    {
        const char *text;
        bool phaser, sync;
    } cases[] = {
        {"44100 512 1000 0.5 1 0.5 ph", true, true}, {"44100 512 ph", false, true},
        {"44100 512 1000 0.5 1 ph", false, true},    {"0 512 1000 0.5 1 0.5 ph", false, false},
        {"44100 512 nan 0.5 1 0.5 ph", false, true}, {"44100 512 1000 inf 1 0.5 ph", false, true}};
    for (const auto &c : cases)
    {
        t_module *made[3] = {create_phaser(c.text), create_multi_effect_phaser(c.text),
                             create_sync_phaser(c.text)};
        EXPECT_EQ(made[0] != nullptr, c.phaser) << c.text;
        EXPECT_EQ(made[1] != nullptr, c.phaser) << c.text;
        EXPECT_EQ(made[2] != nullptr, c.sync) << c.text;
        for (t_module *m : made)
            module_free(m);
    }
}

// A frequency of 0 would put the stages' delay at infinity: the text's value is held to the
// frequency's range, so the output stays finite.
TEST(Phaser, FrequencyBelowItsRangeIsHeldToItKeepingTheOutputFinite)
{
    PhaserRig r("0 0.5 1 0.5");
    r.render(2000, tone, 0.5f);
    for (float v : r.out)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(r.bench.get(FREQUENCY_HZ).second.value.i, 32);
}
