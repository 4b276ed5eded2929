#include "modular/state_text.h"
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum
{
    CLOCK_SOURCE = 1,
    TEMPO_COARSE = 2,
    TEMPO_FINE = 3,
    STEPS = 4,
    ALT_TEMPO = 10,
    DELAY = 16,
    MIX = 17,
    SPREAD = 18,
    MODE = 19,
    DEPTH = 20,
    FEEDBACK = 21,
    COMPENSATION = 22,
    MIX_MODULATOR = 2760
};

// The LFO's sine: S(x) = 6.094263 x (x + 1) - 85.31969 x^3 + 121.88526 x^4 - 48.754105 x^5.
float S(float x)
{
    x -= floorf(x);
    return 6.094263f * x * (x + 1.0f) - 85.31969f * x * x * x + 121.88526f * x * x * x * x -
           48.754105f * x * x * x * x * x;
}

void load(t_module *m, const std::string &block)
{
    std::istringstream in(block + "}\n");
    m->load_state(m, in);
}

int answer(ModuleBench &b, int id)
{
    return b.get(id).second.value.i;
}

// Mode 1 with mix and spread 1 and the right input silent: output 2 is the left line read by both
// voices. With the ramp t on the left input that is 2t - (D1 + 1 + x1) - (D1 - D2 + 1 + x2), so
// the output tells the displacement x1 + x2 = m (S(p) + S(0.25 - p)) of the two voices.
struct ChorusProbe
{
    ModuleBench bench;
    int d1, d2; // the base delay and the second voice's offset, in samples
    int now = 0;
    std::vector<float> displacement;

    ChorusProbe(const char *text, const std::string &state, int base, int offset)
        : bench(create_pm_sync_chorus(text)),
          d1(base),
          d2(offset)
    {
        load(bench.m, " mode 1\n mix 1\n spread 1\n" + state);
        bench.m->reset(bench.m); // the ramps land at the next block
    }
    void run(int n, const std::function<float(int)> &clock)
    {
        for (; n > 0; n -= 64)
        {
            const int k = n < 64 ? n : 64;
            for (int i = 0; i < k; ++i)
            {
                bench.in[0][(size_t)i] = clock(now + i);
                bench.in[1][(size_t)i] = (float)(now + i);
                bench.in[2][(size_t)i] = 0.0f;
            }
            bench.process(k);
            for (int i = 0; i < k; ++i)
                displacement.push_back(2.0f * (float)(now + i) - (float)(2 * d1 - d2 + 2) -
                                       bench.out[1][(size_t)i]);
            now += k;
        }
    }
};

float still(int)
{
    return 0.0f;
}

// One-sample pulses every `period` samples.
std::function<float(int)> pulses(int period)
{
    return [period](int t) { return t % period == 0 ? 1.0f : 0.0f; };
}
} // namespace

TEST(PmSyncChorus, FreshModuleAnswersItsDefaults)
{
    ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
    ASSERT_NE(b.m, nullptr);
    EXPECT_STREQ(b.m->type_name, "pm_sync_chorus");
    EXPECT_EQ(module_version(b.m), 1);
    const struct
    {
        int id, value;
    } answers[] = {{CLOCK_SOURCE, 1}, {TEMPO_COARSE, 119}, {TEMPO_FINE, 0}, {STEPS, 7},
                   {ALT_TEMPO, 109}, // 120 BPM on 2 x 120^(m / 127)
                   {MIX, 0},          {SPREAD, 0},         {MODE, 0},       {COMPENSATION, 0}};
    for (const auto &a : answers)
    {
        const auto [found, reply] = b.get(a.id);
        EXPECT_EQ(found, 0) << a.id;
        EXPECT_EQ(reply.kind, MESSAGE_MIDI_INT) << a.id;
        EXPECT_EQ(reply.id, a.id);
        EXPECT_EQ(reply.value.i, a.value) << a.id;
    }
    for (int id : {5, 23, 2759}) // 2759: "delay" has no auto-modulator
    {
        const auto [found, reply] = b.get(id);
        EXPECT_EQ(found, 1) << id;
        EXPECT_EQ(reply.value.i, 0) << id;
    }
    EXPECT_EQ(b.set(2759, MESSAGE_MIDI_FLOAT, 3.0f), 0);
    EXPECT_EQ(b.get(2759).first, 1);
}

// At 44.1 kHz: write position 1764 ahead of read position 1, read position 2 740 ahead of it;
// the default depth 0.5 ms moves the second voice by 22.05 S(0.25) while the clock stands.
TEST(PmSyncChorus, CreationPlacesTheTapsFromTheDefaultDelay)
{
    ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
    b.set(MODE, MESSAGE_MIDI_INT, 1.0f);
    std::istringstream state(" mix 1\n spread 1\n}\n");
    b.m->load_state(b.m, state);
    std::vector<float> offsets;
    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 512; ++i)
            b.in[1][(size_t)i] = (float)(512 * block + i);
        b.process(512);
        for (int i = 0; i < 512; ++i)
            offsets.push_back(2.0f * (float)(512 * block + i) - (2 * 1764 - 740 + 2) -
                              b.out[1][(size_t)i]);
    }
    for (int t = 2300; t < 4096; t += 97) // past the 2205-sample ramps of mix and spread
        EXPECT_NEAR(offsets[(size_t)t], 22.05f * 0.9998399f, 0.01f) << t;
}

// Smoothed values glide over trunc(0.05 x rate) samples: mix here, seen as 1 + mix with both
// lines holding a constant 1.
TEST(PmSyncChorus, SmoothedControlsRampOverFiftyMilliseconds)
{
    const struct
    {
        const char *text;
        int ramp;
    } cases[] = {{"44100 512 ch", 2205}, {"48000 512 ch", 2400}, {"22050 512 ch", 1102}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_pm_sync_chorus(c.text));
        b.set(MODE, MESSAGE_MIDI_INT, 1.0f);
        std::fill(b.in[1].begin(), b.in[1].end(), 1.0f);
        std::fill(b.in[2].begin(), b.in[2].end(), 1.0f);
        for (int block = 0; block < 5; ++block) // the lines fill
            b.process(512);
        b.set(MIX, MESSAGE_MIDI_INT, 64.0f); // 0.5
        std::vector<float> mix;
        for (int block = 0; block < 6; ++block)
        {
            b.process(512);
            for (int i = 0; i < 512; ++i)
                mix.push_back(b.out[0][(size_t)i] - 1.0f);
        }
        EXPECT_NEAR(mix[(size_t)c.ramp / 2], 0.25f, 2e-4f) << c.text;
        EXPECT_LT(mix[(size_t)c.ramp - 1], 0.5f - 1e-5f) << c.text;
        EXPECT_NEAR(mix[(size_t)c.ramp], 0.5f, 1e-6f) << c.text;
        EXPECT_NEAR(mix.back(), 0.5f, 1e-6f) << c.text;
    }
}

// The modulation reaches min(depth, 0.399 x delay) x rate samples, so no tap reaches the write
// position.
TEST(PmSyncChorus, DepthIsLimitedToJustUnderTheDelay)
{
    const struct
    {
        const char *delay, *depth;
        int d1, d2;
        float amplitude; // samples
    } cases[] = {{"0.001", "0.05", 44, 18, 44100.0f * 0.000399f},
                 {"0.001", "0.0002", 44, 18, 8.82f},
                 {"0.01", "0.05", 441, 185, 44100.0f * 0.00399f},
                 {"0.01", "0.001", 441, 185, 44.1f}};
    for (const auto &c : cases)
    {
        ChorusProbe p("44100 512 ch",
                      std::string(" delay ") + c.delay + "\n depth " + c.depth + "\n", c.d1, c.d2);
        p.run(2000, still);
        for (int t = 600; t < 2000; t += 123)
            EXPECT_NEAR(p.displacement[(size_t)t], c.amplitude * 0.9998399f, 0.01f)
                << c.delay << " " << c.depth << " " << t;
    }
}

// One LFO cycle spans trunc(60 x table value) rising edges: with pulses every 4 samples a cycle
// lasts 4 x that many samples, counted from the edge that restarts it.
TEST(PmSyncChorus, LfoCycleSpansSixtyEdgesPerTableUnit)
{
    const struct
    {
        const char *how;
        std::string state;
        int message; // steps by message id 4, or 0
        int edges;
    } cases[] = {{"1/4 by message", "", 20, 60},
                 {"1/8 by message", "", 23, 30},
                 {"30 by message", "", 30, 10},
                 {"30 by state", " steps_param 30\n", 0, 10}};
    for (const auto &c : cases)
    {
        ChorusProbe p("44100 512 ch", " delay 0.001\n depth 0.0002\n" + c.state, 44, 18);
        if (c.message != 0)
            p.bench.set(STEPS, MESSAGE_MIDI_INT, (float)c.message);
        EXPECT_EQ(answer(p.bench, STEPS), c.edges == 10 ? 24 : c.message) << c.how;
        const int cycle = 4 * c.edges;
        p.run(4 * cycle, pulses(4));
        for (int k = 2; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
            {
                const int t = k * cycle + j * c.edges;
                const float phase = 0.25f * (float)j;
                EXPECT_NEAR(p.displacement[(size_t)t], 8.82f * (S(phase) + S(0.25f - phase)), 0.02f)
                    << c.how << " t " << t;
            }
    }
}

// Without edges the phase stands: a constant level on input 1, or a clock source that holds.
TEST(PmSyncChorus, LfoStandsWithoutClockEdges)
{
    const struct
    {
        const char *how;
        int source;
        std::function<float(int)> clock;
    } cases[] = {{"input low", 1, still},
                 {"input high from the first sample", 1, [](int) { return 1.0f; }},
                 {"source 2 holds the level", 2, pulses(4)}};
    for (const auto &c : cases)
    {
        ChorusProbe p("44100 512 ch", " delay 0.001\n depth 0.0002\n steps_param 24\n", 44, 18);
        p.bench.set(CLOCK_SOURCE, MESSAGE_MIDI_INT, (float)c.source);
        p.run(3000, c.clock);
        for (int t = 100; t < 3000; t += 7)
            ASSERT_NEAR(p.displacement[(size_t)t], 8.82f * 0.9998399f, 0.01f) << c.how << " " << t;
    }
}

// The internal clock changes level every 30 x rate / (240 x tempo) samples: its first rising edge
// comes that long after it takes over, and only then does the phase move.
TEST(PmSyncChorus, InternalClockTogglesAtItsIntervalAfterTakingOver)
{
    const struct
    {
        const char *text;
        int rate; // set_sample_rate, or 0
        int interval;
    } cases[] = {{"48000 512 ch", 0, 50}, {"48000 512 ch", 96000, 100}, {"44100 512 ch", 0, 45}};
    for (const auto &c : cases)
    {
        ChorusProbe p(c.text, " delay 0.001\n depth 0.0002\n steps_param 24\n", 0, 0);
        if (c.rate != 0)
            p.bench.m->set_sample_rate(p.bench.m, c.rate);
        // One edge on the first sample (no measure yet), then low: the phase stands at 0.
        p.run(100, [](int t) { return t < 10 ? 1.0f : 0.0f; });
        p.bench.set(CLOCK_SOURCE, MESSAGE_MIDI_INT, 0.0f);
        p.run(300, still);
        const int edge = 100 + c.interval; // the counter passes the interval here
        for (int t = 100; t <= edge; ++t)
            ASSERT_NEAR(p.displacement[(size_t)t], p.displacement[99], 1e-3f) << c.text << " " << t;
        EXPECT_GT(p.displacement[(size_t)edge + 1] - p.displacement[(size_t)edge], 0.01f) << c.text;
    }
}

// Message id 2 counts from 0 for 1 BPM; state text holds the tempo itself, and tempo parts no
// message reaches (a tempo of 0 above all) are held to what messages reach.
TEST(PmSyncChorus, TempoFromStateAndFromMessages)
{
    const struct
    {
        const char *how;
        std::string state;
        int id, value;
        int coarse, fine, alt; // get_parameter 2, 3 and 10
    } cases[] = {
        {"state 35", " tempo_coarse_param 35\n", 0, 0, 34, 0, 76},
        {"message 35", "", TEMPO_COARSE, 35, 35, 0, 77},
        {"message 119", "", TEMPO_COARSE, 119, 119, 0, 109},
        {"fine 5", "", TEMPO_FINE, 5, 119, 5, 109},
        {"alt_tempo 127", "", ALT_TEMPO, 127, 239, 0, 127},
        {"state 0", " tempo_coarse_param 0\n", 0, 0, 0, 0, -17}, // 1 BPM, below alt_tempo's range
        {"state -40", " tempo_coarse_param -40\n tempo_fine_param -20\n", 0, 0, 0, 0, -17},
        {"state 1000", " tempo_coarse_param 1000\n tempo_fine_param 900\n", 0, 0, 239, 127, 128},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
        if (!c.state.empty())
            load(b.m, c.state);
        if (c.id != 0)
            b.set(c.id, MESSAGE_MIDI_INT, (float)c.value);
        EXPECT_EQ(answer(b, TEMPO_COARSE), c.coarse) << c.how;
        EXPECT_EQ(answer(b, TEMPO_FINE), c.fine) << c.how;
        EXPECT_EQ(answer(b, ALT_TEMPO), c.alt) << c.how;
        b.set(STEPS, MESSAGE_MIDI_INT, 0.0f); // the internal clock
        for (int block = 0; block < 4; ++block)
        {
            b.process(512);
            for (float v : b.out[0])
                ASSERT_TRUE(std::isfinite(v)) << c.how;
        }
    }
}

// Steps above the table are its last entry; Off (0 or below) runs the internal clock, and the
// value is reported as it came.
TEST(PmSyncChorus, StepsChooseTheClockSource)
{
    const struct
    {
        const char *how;
        std::string state;
        int message;
        int steps, source;
    } cases[] = {
        {"message 0", "", 0, 0, 0},
        {"message -3", "", -3, -3, 0},
        {"message 30", "", 30, 24, 1},
        {"message 14", "", 14, 14, 1},
        {"state 30", " steps_param 30\n", 99, 24, 1},
        {"state -2", " steps_param -2\n", 99, -2, 0},
        {"state source 0 with steps 5", " clock_source_param 0\n steps_param 5\n", 99, 5, 1}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
        if (!c.state.empty())
            load(b.m, c.state);
        if (c.message != 99)
            b.set(STEPS, MESSAGE_MIDI_INT, (float)c.message);
        EXPECT_EQ(answer(b, STEPS), c.steps) << c.how;
        EXPECT_EQ(answer(b, CLOCK_SOURCE), c.source) << c.how;
    }
}

TEST(PmSyncChorus, StateLinesAndTheValuesReportedAfterLoading)
{
    ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
    std::ostringstream saved;
    b.m->save_state(b.m, saved, "  ");
    EXPECT_EQ(saved.str(), "  clock_source_param   1\n"
                           "  tempo_coarse_param   120\n"
                           "  tempo_fine_param     0\n"
                           "  steps_param          7\n"
                           "  delay                0.04\n"
                           "  mix                  0\n"
                           "  spread               0.5\n"
                           "  depth                0.0005\n"
                           "  feedback             0.01\n"
                           "  mode                 0\n");
    EXPECT_EQ(saved.str().find("compensation"), std::string::npos);

    for (int listening : {0, 1, 2}) // saved without a listener, unsaved, saved
    {
        ModuleBench m(create_pm_sync_chorus("44100 512 ch"));
        RecordingListener listener;
        if (listening > 0)
            m.m->listener = &listener;
        module_set_saved(m.m, listening != 1);
        load(m.m, " mode 2\n");
        EXPECT_EQ(answer(m, MODE), 2);
        const std::vector<int> reported = {1, 10, 2, 3, 4, 16, 17, 18, 20, 21, 19};
        EXPECT_EQ(listener.ids(), listening == 2 ? reported : std::vector<int>{}) << listening;
    }
}

// The effect rack's five presets load through their header; after a reset and a block the saved
// lines give them back.
TEST(PmSyncChorus, RackPresetsLoadAndSaveBack)
{
    const struct
    {
        const char *name;
        int mode, coarse, fine;
        const char *delay, *mix, *spread, *depth, *feedback;
    } presets[] = {
        {"ChorusMono", 1, 35, 0, "0.00313981", "0.5", "0.5", "0.000554384", "0.0160206"},
        {"ChorusStereo", 1, 35, 0, "0.00313981", "0.5", "0.826772", "0.000554384", "0.0160206"},
        {"FlangerMono", 2, 5, 4, "0.009477", "0.5", "0.5", "0.0140096", "0.646592"},
        {"FlangerStereo", 0, 5, 4, "0.009477", "0.5", "0.893701", "0.0140096", "0.646592"},
        {"Vibrato", 2, 160, 0, "0.0054549", "1", "1", "0.000241285", "0.0160206"},
    };
    for (const auto &p : presets)
    {
        const std::string lines =
            std::string("  clock_source_param   0\n") + "  tempo_coarse_param   " +
            std::to_string(p.coarse) + "\n" + "  tempo_fine_param     " + std::to_string(p.fine) +
            "\n" + "  steps_param          0\n" + "  delay                " + p.delay +
            "\n  mix                  " + p.mix + "\n  spread               " + p.spread +
            "\n  depth                " + p.depth + "\n  feedback             " + p.feedback +
            "\n  mode                 " + std::to_string(p.mode) + "\n";
        ModuleBench b(create_pm_sync_chorus((std::string("44100 512 ") + p.name).c_str()));
        module_set_saved(b.m, 1);
        std::istringstream in(std::string("pm_sync_chorus Chorus version 1\n{\n") + lines + "}\n");
        module_read_state_unnamed(b.m, &in);
        EXPECT_EQ(answer(b, MODE), p.mode) << p.name;
        EXPECT_EQ(answer(b, CLOCK_SOURCE), 0) << p.name;
        EXPECT_EQ(answer(b, TEMPO_COARSE), p.coarse - 1) << p.name;
        b.m->reset(b.m);
        for (int i = 0; i < 512; ++i)
            b.in[1][(size_t)i] = b.in[2][(size_t)i] = sinf(0.05f * (float)i);
        for (int block = 0; block < 20; ++block)
        {
            b.process(512);
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE(std::isfinite(b.out[0][(size_t)i]) &&
                            std::isfinite(b.out[1][(size_t)i]))
                    << p.name;
        }
        std::ostringstream saved;
        b.m->save_state(b.m, saved, "  ");
        EXPECT_EQ(saved.str(), lines) << p.name;
    }
}

// Mix 0 gives the dry inputs in every mode; the compensation gain is 1 there.
TEST(PmSyncChorus, MixZeroPassesTheDryInputs)
{
    for (int mode : {0, 1, 2})
        for (int compensation : {0, 1})
        {
            ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
            b.set(MODE, MESSAGE_MIDI_INT, (float)mode);
            b.set(COMPENSATION, MESSAGE_MIDI_INT, (float)compensation);
            b.set(DEPTH, MESSAGE_MIDI_INT, 127.0f);
            b.set(FEEDBACK, MESSAGE_MIDI_INT, 127.0f);
            b.set(STEPS, MESSAGE_MIDI_INT, 0.0f); // a moving LFO
            for (int block = 0; block < 8; ++block)
            {
                for (int i = 0; i < 512; ++i)
                {
                    b.in[1][(size_t)i] = sinf(0.011f * (float)(512 * block + i));
                    b.in[2][(size_t)i] = cosf(0.007f * (float)(512 * block + i));
                }
                b.process(512);
                for (int i = 0; i < 512; ++i)
                {
                    if (compensation == 0)
                    {
                        ASSERT_EQ(b.out[0][(size_t)i], b.in[1][(size_t)i]) << mode << " " << i;
                        ASSERT_EQ(b.out[1][(size_t)i], b.in[2][(size_t)i]) << mode << " " << i;
                    }
                    else
                    {
                        ASSERT_NEAR(b.out[0][(size_t)i], b.in[1][(size_t)i], 1e-6f) << mode;
                        ASSERT_NEAR(b.out[1][(size_t)i], b.in[2][(size_t)i], 1e-6f) << mode;
                    }
                }
            }
        }
}

// With mix 1 in mode 0, spread 1 crosses the taps over and 0.5 gives each output their mean.
TEST(PmSyncChorus, SpreadBlendsTheTwoTaps)
{
    const struct
    {
        const char *spread;
        float left, right; // the left tap's share in each output
    } cases[] = {{"1", 0.0f, 1.0f}, {"0.5", 0.5f, 0.5f}, {"0.75", 0.25f, 0.75f}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
        load(b.m, std::string(" mix 1\n spread ") + c.spread + "\n");
        b.m->reset(b.m);
        std::vector<float> left, right;
        for (int block = 0; block < 4; ++block)
        {
            b.in[1][0] = block == 0 ? 1.0f : 0.0f; // an impulse on the left line only
            b.process(512);
            left.insert(left.end(), b.out[0].begin(), b.out[0].end());
            right.insert(right.end(), b.out[1].begin(), b.out[1].end());
        }
        // The left tap stands D1 + 1 behind the write position while the clock stands.
        EXPECT_NEAR(left[1765], c.left, 1e-6f) << c.spread;
        EXPECT_NEAR(right[1765], c.right, 1e-6f) << c.spread;
        EXPECT_NEAR(left[1764], 0.0f, 1e-20f);
        EXPECT_NEAR(right[1766], 0.0f, 1e-20f);
    }
}

// A reset lands the ramps at the next block and restarts both lines from silence.
TEST(PmSyncChorus, ResetSnapsTheRampsAndEmptiesTheLines)
{
    ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
    b.set(MODE, MESSAGE_MIDI_INT, 2.0f);
    std::fill(b.in[1].begin(), b.in[1].end(), 1.0f);
    for (int block = 0; block < 5; ++block)
        b.process(512);
    b.set(MIX, MESSAGE_MIDI_INT, 127.0f); // a ramp target
    b.m->reset(b.m);
    b.process(512);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR(b.out[0][(size_t)i], 0.0f, 1e-6f) << "wet only, from silent lines: " << i;
}

// The auto-modulators answer to the parameter's id plus 2743: mix 2760 adds to mix, held to 0..1.
TEST(PmSyncChorus, MixAutoModulatorAddsToTheMix)
{
    const struct
    {
        int id;
        float value, out;
    } cases[] = {{MIX_MODULATOR, 1.0f, 0.0f},
                 {MIX_MODULATOR, 0.25f, 0.75f},
                 {MIX_MODULATOR, -0.5f, 1.0f},
                 {2759, 1.0f, 1.0f}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_pm_sync_chorus("44100 512 ch"));
        b.set(MODE, MESSAGE_MIDI_INT, 2.0f);
        b.set(c.id, MESSAGE_MIDI_FLOAT, c.value);
        b.m->reset(b.m);
        std::fill(b.in[1].begin(), b.in[1].end(), 1.0f);
        b.process(512);
        EXPECT_NEAR(b.out[0][100], c.out, 1e-6f) << c.id << " " << c.value; // lines still silent
    }
}
