/*
 * Tests the tempo-synchronised oscillator by sending parameter messages or state text, rendering
 * blocks of 512 and reading its three outputs: the clock, the reset pulse and the wave. Pulses of
 * the internal or an external clock move the wave's phase, and the steps parameter picks how many
 * pulses make a cycle, so most expected positions are pulse counts turned into samples. At 120 BPM
 * the clock gives 480 pulses per second, 91.875 samples each. The remaining cases push parameters
 * past their ranges and check what is answered and that the outputs stay finite.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Parameter ids as the module takes them. Ids 1 to 7 must stay contiguous, since answers() loops
// over them; 8 has no name here and a query for it returns 1, and the loop up to RESET passes
// through it too.
enum
{
    CLOCK_SOURCE = 1,
    TEMPO_COARSE = 2,
    TEMPO_FINE = 3,
    STEPS = 4,
    WAVE = 5,
    POLARITY = 6,
    SYMMETRY = 7,
    RESET = 9
};

// The two-space prefix is handed to save_state, which is why the expected lines begin with it.
std::string saved(t_module *m)
{
    std::ostringstream out;
    m->save_state(m, out, "  ");
    return out.str();
}

void load(t_module *m, const std::string &block)
{
    std::istringstream in(block);
    m->load_state(m, in);
}

// Integer answers in id order, which is also the order of the lines in the saved text.
std::vector<int> answers(ModuleBench &t)
{
    std::vector<int> out;
    for (int id = CLOCK_SOURCE; id <= SYMMETRY; ++id)
        out.push_back(t.get(id).second.value.i);
    return out;
}

// Output k of n blocks.
std::vector<float> render(ModuleBench &t, int blocks, int k)
{
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        t.process(512);
        out.insert(out.end(), t.out[(size_t)k - 1].begin(), t.out[(size_t)k - 1].end());
    }
    return out;
}

// Index of the first lowest sample in the half-open span from..to. `from` must be a valid index
// even when the span is empty, and `to` may not pass the vector's size.
size_t lowest_in(const std::vector<float> &s, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (s[i] < s[best])
            best = i;
    return best;
}
} // namespace

TEST(SyncLfo, InternalClockAndItsCycleOf1440Pulses)
{
    ModuleBench t(create_sync_lfo("44100 512 s"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "sync_lfo");
    t.process(512);
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(t.out[0][(size_t)i], 0.0f) << i;
    // The level toggles every 45.9375 samples. The 46th sample is the first to reach that, hence
    // index 45; the next toggles fall due at 91.875 and 137.8125, giving indices 91 and 137.
    EXPECT_EQ(t.out[0][45], 1.0f);
    EXPECT_EQ(t.out[0][91], 0.0f);
    EXPECT_EQ(t.out[0][137], 1.0f); // rising edges 91.875 samples apart: 480 per second

    // The triangle's lowest points lie one cycle of 1440 pulses (three seconds) apart.
    const std::vector<float> wave = render(t, 520, 3);
    const size_t cycle = 1440 * 91875 / 1000;
    const size_t first = lowest_in(wave, 0, cycle);
    // The window is one cycle wide and centred a cycle after the first low. It ends at first +
    // 198,450, and 520 blocks hold 266,240 samples, so the search stays inside the vector as long
    // as `first` is at most 67,790.
    const size_t second = lowest_in(wave, first + cycle / 2, first + cycle + cycle / 2);
    EXPECT_NEAR((float)(second - first), (float)cycle, 100.0f);
    EXPECT_NEAR(wave[first], -1.0f, 1e-3f);
}

TEST(SyncLfo, ResetMessageAndGateRestartOnce)
{
    ModuleBench t(create_sync_lfo("44100 512 s"));
    // A message of 1 fires once, and a repeated 1 does nothing until a 0 has come between. The
    // gate has its own edge: it fires at step 5 although the last message was 1. A gate of 0.05
    // counts as low and rearms it, so 0.5 fires again at step 8.
    const struct
    {
        int message; // -1: none
        float gate;
        float pulse; // output 2 at the block's first sample
    } steps[] = {{1, 0.0f, 1.0f},  {1, 0.0f, 0.0f},  {-1, 0.0f, 0.0f}, {0, 0.0f, 0.0f},
                 {1, 0.0f, 1.0f},  {-1, 1.0f, 1.0f}, {-1, 1.0f, 0.0f}, {-1, 0.05f, 0.0f},
                 {-1, 0.5f, 1.0f}, {-1, 0.5f, 0.0f}};
    int n = 0;
    for (const auto &s : steps)
    {
        if (s.message >= 0)
            t.set(RESET, MESSAGE_MIDI_INT, (float)s.message);
        t.input(2, std::vector<float>(512, s.gate));
        t.process(512);
        EXPECT_EQ(t.out[1][0], s.pulse) << n;
        // The pulse is one sample long.
        for (int i = 1; i < 512; ++i)
            ASSERT_EQ(t.out[1][(size_t)i], 0.0f) << n << ' ' << i;
        ++n;
    }
}

TEST(SyncLfo, ExternalClockSourceAndAStoppedClock)
{
    ModuleBench t(create_sync_lfo("44100 512 s"));
    t.set(CLOCK_SOURCE, MESSAGE_MIDI_INT, 1.0f);
    t.set(STEPS, MESSAGE_MIDI_INT, 24.0f); // "1/8t": 10 pulses per cycle
    std::vector<float> wave;
    for (int b = 0; b < 4; ++b)
    {
        std::vector<float> clock(512, 0.0f);
        // Counting across blocks keeps the spacing even, as 512 is no multiple of 10: the last
        // pulse of block 0 is at 510, the next at index 8 of block 1.
        for (int i = 0; i < 512; ++i)
            clock[(size_t)i] = (b * 512 + i) % 10 == 0 ? 1.0f : 0.0f; // a pulse every 10 samples
        t.input(1, clock);
        t.process(512);
        EXPECT_EQ(t.out[0], clock);
        wave.insert(wave.end(), t.out[2].begin(), t.out[2].end());
    }
    // From the second cycle on the triangle repeats every 100 samples.
    for (size_t i = 300; i + 100 < wave.size(); ++i)
        ASSERT_NEAR(wave[i], wave[i + 100], 1e-3f) << i;

    t.set(CLOCK_SOURCE, MESSAGE_MIDI_INT, 2.0f);
    // These two blocks are thrown away to let the phase reach its end; the block after them must
    // be constant.
    render(t, 2, 3);
    const std::vector<float> held = render(t, 1, 3);
    for (float v : held)
        ASSERT_EQ(v, held[0]);
    EXPECT_GT(held[0], 0.9f); // the phase ran to 1 and stays
    for (float v : t.out[0])
        ASSERT_EQ(v, t.out[0][0]);
}

TEST(SyncLfo, StateTextsOldAndNamed)
{
    ModuleBench t(create_sync_lfo("44100 512 s"));
    EXPECT_EQ(saved(t.m), "  clock_source_param   0\n"
                          "  tempo_coarse_param   120\n"
                          "  tempo_fine_param     0\n"
                          "  steps_param          7\n"
                          "  wave_type_param      0\n"
                          "  wave_polarity_param  0\n"
                          "  pulse_width_param    64\n");
    // The order and names are those of the saved text, with one unknown name that has to be passed
    // over. Tempo 90 answers 89, because the coarse message value is one less than the tempo; the
    // fine value answers unchanged.
    const std::string named = "clock_source_param 1 tempo_coarse_param 90 tempo_fine_param 5 "
                              "steps_param 3 wave_type_param 2 wave_polarity_param 1 "
                              "pulse_width_param 20 unknown 4 }";
    load(t.m, named);
    EXPECT_EQ(answers(t), (std::vector<int>{1, 89, 5, 3, 2, 1, 20}));
    // Without names the seven values are taken in the order in which they are saved.
    load(t.m, "0 120 0 7 0 0 64 }");
    EXPECT_EQ(answers(t), (std::vector<int>{0, 119, 0, 7, 0, 0, 64}));
    EXPECT_EQ(t.get(8).first, 1);
}

TEST(SyncLfo, StepsBeyondTheDivisionTableAreHeldToItsEnds)
{
    // Both ways in, a message and loaded text, must end in 0..24. The last two values do not fit
    // an int, so they have to be limited before or during the conversion.
    const struct
    {
        bool message;
        const char *value;
        int steps;
    } cases[] = {{true, "99", 24},           {true, "-3", 0},
                 {false, "1000", 24},        {false, "-1", 0},
                 {false, "99999999999", 24}, {true, "1e30", 24}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_sync_lfo("44100 512 s"));
        if (c.message)
            t.set(STEPS, MESSAGE_MIDI_FLOAT, strtof(c.value, nullptr));
        else
            load(t.m, std::string("steps_param ") + c.value + " }");
        EXPECT_EQ(t.get(STEPS).second.value.i, c.steps) << c.value;
        for (float v : render(t, 4, 3))
            ASSERT_TRUE(isfinite(v)) << c.value;
    }
}

TEST(SyncLfo, LoadedTempoIsHeldToTheMessageSpan)
{
    // Answers are one below the tempo, so 5000 is held to a tempo of 128 and 0 to a tempo of 1.
    // Subtracting 1 from -2147483648 would overflow an int, which makes the order of limiting and
    // subtracting matter.
    const struct
    {
        const char *block;
        int coarse, fine; // answers of ids 2 and 3
    } cases[] = {{"tempo_coarse_param 5000 tempo_fine_param 40 }", 127, 9},
                 {"tempo_coarse_param 0 tempo_fine_param -4 }", 0, 0},
                 {"tempo_coarse_param -2147483648 }", 0, 0}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_sync_lfo("44100 512 s"));
        load(t.m, c.block);
        EXPECT_EQ(t.get(TEMPO_COARSE).second.value.i, c.coarse) << c.block;
        EXPECT_EQ(t.get(TEMPO_FINE).second.value.i, c.fine) << c.block;
        // At 1 BPM there are 4 pulses per second; twelve blocks are 6,144 samples and so reach the
        // first toggle.
        const std::vector<float> clock = render(t, 12, 1); // 1 BPM toggles every 5,513
        float top = 0.0f;
        for (float v : clock)
            top = fmaxf(top, v);
        EXPECT_EQ(top, 1.0f) << c.block; // the internal clock still runs
    }
}

TEST(SyncLfo, HugeOrNonFiniteFloatMessagesKeepTheOutputsFinite)
{
    for (int id = CLOCK_SOURCE; id <= RESET; ++id)
        for (float v : {1e30f, -1e30f, NAN, INFINITY})
        {
            ModuleBench t(create_sync_lfo("44100 512 s"));
            t.set(id, MESSAGE_MIDI_FLOAT, v);
            for (int k = 1; k <= 3; ++k)
                for (float s : render(t, 2, k))
                    ASSERT_TRUE(isfinite(s)) << id << ' ' << v << ' ' << k;
        }
    ModuleBench t(create_sync_lfo("44100 512 s"));
    t.set(TEMPO_COARSE, MESSAGE_MIDI_FLOAT, 1e30f);
    // The tempo is one more than the answer, so stopping at INT_MAX - 1 leaves room for that
    // addition.
    EXPECT_EQ(t.get(TEMPO_COARSE).second.value.i, INT_MAX - 1);
    t.set(POLARITY, MESSAGE_MIDI_FLOAT, NAN);
    EXPECT_EQ(t.get(POLARITY).second.value.i, 0);
}

TEST(SyncLfo, RampsAtTheSymmetryEnds)
{
    // Symmetry sets how much of the cycle falls from 1 to -1: at 0 the wave only rises, at 127 it
    // only falls. These are the ends where one slope has no length, hence the finite check on each
    // sample.
    const struct
    {
        int symmetry;
        float start, late; // phase 0 and near the cycle's end
    } cases[] = {{0, -1.0f, 1.0f}, {127, 1.0f, -1.0f}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_sync_lfo("44100 512 s"));
        t.set(SYMMETRY, MESSAGE_MIDI_INT, (float)c.symmetry);
        t.set(STEPS, MESSAGE_MIDI_INT, 24.0f); // 10 pulses, about 919 samples per cycle
        const std::vector<float> wave = render(t, 4, 3);
        EXPECT_NEAR(wave[0], c.start, 1e-6f) << c.symmetry;
        // The second cycle starts at the eleventh pulse; its ramp is near its end 900 samples on.
        const size_t start = 45 + 10 * 91875 / 1000 + 1;
        // `start` is 45 + 918 + 1 = 964. At start + 900 about 98% of the 918.75-sample cycle is
        // done, which puts the ramp near 0.96 in size and within the 0.1 allowed.
        EXPECT_NEAR(wave[start], c.start, 0.02f) << c.symmetry;
        EXPECT_NEAR(wave[start + 900], c.late, 0.1f) << c.symmetry;
        for (float v : wave)
            ASSERT_TRUE(isfinite(v) && fabsf(v) <= 1.0f) << c.symmetry;
    }
}
