/*
 * Drives single oscillator modules through their creators and checks the sound by measurement:
 * periods from interpolated level crossings, means over whole cycles, and differences between
 * samples one or more cycles apart. A wrapper around the test bench sends messages, fills input
 * ports, renders any length in blocks and moves the state through text. Its module keeps running
 * between renders, so the order of messages, gate changes and renders within a test matters. Most
 * expected numbers derive from a middle C of about 168.56 samples per cycle.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits.h>
#include <math.h>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const float middleC = 44100.0f / 261.6256f; // samples per cycle at 44100 Hz

// A lone pm_vco with its own port buffers; renders any length in blocks of at most 512.
struct Vco : ModuleBench
{
    explicit Vco(t_module *(*creator)(const char *) = create_pm_vco,
                 const char *text = "44100 512 osc")
        : ModuleBench(creator(text))
    {
    }
    // Appends the first output block by block, shortening the last one: 1000 frames at 512 give
    // 512 and 488. The block must lie between 1 and 512, since the loop advances by it and the
    // buffers hold no more. Successive calls continue the same signal.
    std::vector<float> render(int frames, int block = 512)
    {
        std::vector<float> all;
        for (int done = 0; done < frames; done += block)
        {
            const int n = std::min(block, frames - done);
            process(n);
            all.insert(all.end(), out[0].begin(), out[0].begin() + n);
        }
        return all;
    }
    void midi(int id, int value) { set(id, MESSAGE_MIDI_INT, (float)value); }
    void plain(int id, float value) { set(id, MESSAGE_VALUE, value); }
    // Fills a whole 512-sample buffer, so a shorter block also sees the constant; tests fill a
    // port once and then render many blocks.
    void fill(int port, float value) { input(port, std::vector<float>(512, value)); }
    std::string state()
    {
        std::ostringstream text;
        m->save_state(m, text, "  ");
        return text.str();
    }
    void load(const std::string &text)
    {
        std::istringstream stream(text);
        m->load_state(m, stream);
    }
};

// Fractional positions where the signal rises through `level`, from `from` on.
std::vector<double> rising(const std::vector<float> &s, float level, size_t from = 0)
{
    std::vector<double> at;
    // Starting at 1 or later keeps s[i - 1] inside the vector.
    for (size_t i = std::max<size_t>(from, 1); i < s.size(); ++i)
        if (s[i - 1] < level && s[i] >= level)
            at.push_back((double)(i - 1) + (level - s[i - 1]) / (s[i] - s[i - 1]));
    return at;
}

double mean_period(const std::vector<double> &crossings)
{
    // Without two crossings there is no period; the 0 returned lies far from the periods the tests
    // expect, so a silent signal fails their comparison.
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / (double)(crossings.size() - 1);
}

// The period between the rising crossings of `level` within [from, to).
double period_in(const std::vector<float> &s, float level, size_t from, size_t to)
{
    // The copy starts at the first sample, not at `from`, so positions stay those of the full
    // signal and `from` keeps its meaning.
    return mean_period(rising(std::vector<float>(s.begin(), s.begin() + (long)to), level, from));
}

double mean(const std::vector<float> &s, size_t from, size_t to)
{
    // The 0.0 makes the sum run in double, which matters over tens of thousands of floats. The
    // range must not be empty, because its length is the divisor.
    return std::accumulate(s.begin() + (long)from, s.begin() + (long)to, 0.0) / (double)(to - from);
}

bool all_finite(const std::vector<float> &s)
{
    return std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

TEST(PmVco, FreshModuleRendersTheSyncedPulseBetweenZeroAndOne)
{
    for (float rate : {44100.0f, 48000.0f})
    {
        // The creation text carries the sample rate, so the period in samples must follow it:
        // 168.56 at 44100 and 183.47 at 48000.
        const std::string text = std::to_string((int)rate) + " 512 osc";
        Vco v(create_pm_vco, text.c_str());
        ASSERT_NE(v.m, nullptr);
        EXPECT_STREQ(v.m->type_name, "pm_vco");
        EXPECT_EQ(v.m->num_inputs, 4);
        EXPECT_EQ(v.m->num_outputs, 2);
        const double period = rate / 261.6256;
        const std::vector<float> s = v.render(4410);
        const std::vector<double> edges = rising(s, 0.5f);
        // 4410 samples hold about 26 cycles at 44100 and 24 at 48000; the check also guards the
        // reads of edges[10] and edges[18] below.
        ASSERT_GE(edges.size(), 20u) << rate;
        EXPECT_NEAR(mean_period(edges), period, 0.02) << rate;
        // Sampled between edges: 1 a tenth of a cycle after a rise, 0 in the middle of the low.
        const size_t rise = (size_t)edges[10];
        // The pulse is high for the first fifth of a cycle, so 0.1 lies mid-high and 0.6 halfway
        // through the low part from 0.2 to 1.
        EXPECT_NEAR(s[rise + (size_t)(0.1 * period)], 1.0f, 0.02f) << rate;
        EXPECT_NEAR(s[rise + (size_t)(0.6 * period)], 0.0f, 0.02f) << rate;
        // Sixteen whole cycles from edge to edge, so the share of high samples is the duty cycle
        // without a partial cycle to skew it.
        const size_t from = (size_t)edges[2], to = (size_t)edges[18];
        const long high = std::count_if(s.begin() + (long)from, s.begin() + (long)to,
                                        [](float y) { return y > 0.5f; });
        EXPECT_NEAR((double)high / (double)(to - from), 0.2, 0.01) << rate;
    }
}

TEST(PmVco, SelectedPulseIsCentredAndTheOffsetFilterSettlesToZeroMean)
{
    Vco pulse;
    pulse.midi(4, 2);
    const std::vector<float> s = pulse.render(44100);
    // Forty whole cycles once the first edge has reached the output.
    const size_t from = (size_t)lround(10 * middleC), to = (size_t)lround(50 * middleC);
    EXPECT_NEAR(mean(s, from, to), 0.0, 0.005);

    Vco plain, fixed(create_pm_vco_dc_fix);
    // Both creators report the same type name; the filtered variant differs only in its sound
    // here.
    EXPECT_STREQ(fixed.m->type_name, "pm_vco");
    const std::vector<float> a = plain.render(44100), b = fixed.render(44100);
    EXPECT_NEAR(mean(a, from, to), 0.2, 0.01); // the fresh pulse sits between 0 and 1
    // The filter gets half a second to settle; 100 cycles from there end near sample 38906, inside
    // the 44100 rendered.
    const size_t settled = 22050, end = settled + (size_t)lround(100 * middleC);
    EXPECT_NEAR(mean(b, settled, end), 0.0, 0.005);
}

// A module needs a rate, a block length and a name. A missing field, or a rate that is not a
// number, not finite or not above zero, yields null from either creator.
TEST(PmVco, MalformedCreationTextGivesNoModule)
{
    for (const char *text : {"", "44100", "44100 512", "fast 512 osc", "0 512 osc",
                             "-44100 512 osc", "nan 512 osc", "inf 512 osc"})
    {
        EXPECT_EQ(create_pm_vco(text), nullptr) << '"' << text << '"';
        EXPECT_EQ(create_pm_vco_dc_fix(text), nullptr) << '"' << text << '"';
    }
    EXPECT_EQ(create_pm_vco(nullptr), nullptr);
}

// Each row sends its messages to a fresh module and then queries one id, often another than the
// one set, which shows how ids share a value. For example, id 12 sets both the sub amount and the
// ratio, while ids 17 and 18 set one each.
TEST(PmVco, MessagesReadBackAsTheirConversionsSay)
{
    struct Message
    {
        int id, kind;
        float value;
    };
    const float nan = NAN;
    const struct Case
    {
        const char *what;
        std::vector<Message> messages;
        int query;
        // The kind the reply must carry, which also decides whether value.i or value.f is
        // compared.
        int kind;
        // A double holds INT_MAX and INT_MIN + 12 exactly, which a float could not.
        double expected;
    } cases[] = {
        {"octave 6.9", {{1, MESSAGE_MIDI_FLOAT, 6.9f}}, 1, MESSAGE_MIDI_INT, 6},
        {"octave 7", {{1, MESSAGE_MIDI_INT, 7}}, 1, MESSAGE_MIDI_INT, 6},
        {"octave 100", {{1, MESSAGE_MIDI_FLOAT, 100}}, 1, MESSAGE_MIDI_INT, 6},
        {"octave -5", {{1, MESSAGE_MIDI_FLOAT, -5}}, 1, MESSAGE_MIDI_INT, 0},
        {"octave NaN", {{1, MESSAGE_MIDI_FLOAT, nan}}, 1, MESSAGE_MIDI_INT, 0},
        {"semitones unclamped", {{2, MESSAGE_MIDI_INT, 300}}, 2, MESSAGE_MIDI_INT, 300},
        {"semitones 1e30 saturate", {{2, MESSAGE_MIDI_FLOAT, 1e30f}}, 2, MESSAGE_MIDI_INT, INT_MAX},
        {"semitones -1e30 saturate",
         {{2, MESSAGE_MIDI_FLOAT, -1e30f}},
         2,
         MESSAGE_MIDI_INT,
         (double)INT_MIN + 12},
        {"tuning of octave +1 and 7 semitones",
         {{1, MESSAGE_MIDI_INT, 4}, {2, MESSAGE_MIDI_INT, 19}},
         9,
         MESSAGE_MIDI_INT,
         2}, // 2^(1 + 7/12) = 2.99
        {"tuning beyond int", {{2, MESSAGE_MIDI_FLOAT, 1e30f}}, 9, MESSAGE_MIDI_INT, INT_MAX},
        {"fine 96", {{3, MESSAGE_MIDI_INT, 96}}, 3, MESSAGE_MIDI_INT, 96},
        {"fine 10", {{3, MESSAGE_MIDI_INT, 10}}, 3, MESSAGE_MIDI_INT, 10},
        {"wave 1e30 saturates", {{4, MESSAGE_MIDI_FLOAT, 1e30f}}, 4, MESSAGE_MIDI_INT, INT_MAX},
        {"fm1 100", {{5, MESSAGE_MIDI_INT, 100}}, 19, MESSAGE_VALUE, 100.0 * 100.0 / 4096.0},
        {"pulse width 127 with modulator 0.2 clamps to 0.5",
         {{32, MESSAGE_VALUE, 0.2f}, {7, MESSAGE_MIDI_INT, 127}},
         7,
         MESSAGE_MIDI_INT,
         127},
        {"pulse width 40", {{7, MESSAGE_MIDI_INT, 40}}, 7, MESSAGE_MIDI_INT, 40},
        {"pwm 127", {{8, MESSAGE_MIDI_INT, 127}}, 21, MESSAGE_VALUE, 127.0 * 127.0 * 6.200012e-05},
        {"id 12 sets the sub amount", {{12, MESSAGE_MIDI_INT, 80}}, 12, MESSAGE_MIDI_INT, 80},
        {"id 12 sets the ratio", {{12, MESSAGE_MIDI_INT, 80}}, 18, MESSAGE_MIDI_INT, 80},
        {"id 17 sets the sub amount", {{17, MESSAGE_MIDI_INT, 80}}, 17, MESSAGE_MIDI_INT, 80},
        {"id 17 leaves the ratio", {{17, MESSAGE_MIDI_INT, 80}}, 18, MESSAGE_MIDI_INT, 0},
        {"id 18 leaves the sub amount", {{18, MESSAGE_MIDI_INT, 80}}, 12, MESSAGE_MIDI_INT, 0},
        {"sync 1e30", {{13, MESSAGE_MIDI_FLOAT, 1e30f}}, 13, MESSAGE_MIDI_INT, 1},
        {"sign NaN stays positive", {{14, MESSAGE_MIDI_FLOAT, nan}}, 14, MESSAGE_MIDI_INT, 0},
        {"sign -1e30 inverts", {{15, MESSAGE_MIDI_FLOAT, -1e30f}}, 15, MESSAGE_MIDI_INT, 1},
        {"id 19 with kind 2 is ignored", {{19, MESSAGE_MIDI_FLOAT, 3}}, 19, MESSAGE_VALUE, 0},
        {"id 19 plain", {{19, MESSAGE_VALUE, 3}}, 19, MESSAGE_VALUE, 3},
        {"id 20 plain negative", {{20, MESSAGE_VALUE, -0.5f}}, 14, MESSAGE_MIDI_INT, 1},
        {"id 22 plain signed", {{22, MESSAGE_VALUE, -2}}, 22, MESSAGE_VALUE, -2},
        {"on_off 0", {{65535, MESSAGE_MIDI_FLOAT, 0.7f}}, 65535, MESSAGE_MIDI_INT, 0},
        {"modulator through the default set_parameter",
         {{27, MESSAGE_VALUE, 1}, {18, MESSAGE_MIDI_INT, 30}},
         18,
         MESSAGE_MIDI_INT,
         30},
        {"unknown id", {}, 40, MESSAGE_MIDI_INT, 0},
    };
    for (const Case &c : cases)
    {
        // A new module per row keeps the settings of one case out of the next.
        Vco v;
        // Setting answers 0 even where the message is ignored, as for id 19 with the wrong kind;
        // only the query shows the difference.
        for (const Message &message : c.messages)
            EXPECT_EQ(v.set(message.id, message.kind, message.value), 0) << c.what;
        const auto [answer, reply] = v.get(c.query);
        EXPECT_EQ(answer, 0) << c.what;
        EXPECT_EQ(reply.id, c.query) << c.what;
        EXPECT_EQ(reply.kind, c.kind) << c.what;
        if (c.kind == MESSAGE_VALUE)
            EXPECT_NEAR(reply.value.f, c.expected, 1e-6) << c.what;
        else
            EXPECT_EQ(reply.value.i, (int)c.expected) << c.what;
    }
}

TEST(PmVco, TuningChangesReportTheTuningRatio)
{
    Vco v;
    RecordingListener listener;
    attach_listener(v.m, &listener);
    v.midi(1, 4);
    v.midi(2, 12);
    v.midi(3, 64);
    v.midi(5, 10); // no report
    // Octave, semitones and fine each report id 9, even when the value sent is a neutral one, as
    // 12 semitones and 64 fine are. The octave message 4 means +1, so the ratio ends at 2.
    EXPECT_EQ(listener.ids(), (std::vector<int>{9, 9, 9}));
    EXPECT_EQ(listener.messages.back().value.i, 2);
}

// The first part covers both creators, five waves and three tunings, where infinities or 0 times
// infinity could reach the output. The second checks the shortest period itself.
TEST(PmVco, ExtremeTuningKeepsEveryWaveFiniteWithinItsFloors)
{
    for (auto creator : {create_pm_vco, create_pm_vco_dc_fix})
        for (int wave = 0; wave <= 4; ++wave)
            for (float semitones : {1e30f, -1e30f, 200.0f})
            {
                Vco v(creator);
                v.midi(13, wave == 1);
                v.midi(4, wave);
                v.set(2, MESSAGE_MIDI_FLOAT, semitones);
                v.plain(19, 1e30f); // fm1 and a key detune with a key input far off the scale
                v.plain(25, 1.0f);  // 2^(key) overflows: 0 fine times infinity is no number
                v.fill(2, 200.0f);
                EXPECT_TRUE(all_finite(v.render(8192))) << wave << " " << semitones;
            }
    // Far above the keyboard the sawtooth and the pulse hold a period of 4 samples.
    for (int wave : {1, 2})
    {
        Vco v;
        v.midi(4, wave);
        v.midi(1, 6);
        // Octave +3 and 127 - 12 = 115 semitones ask for a period of about 0.03 samples, far below
        // the floor of 4.
        v.midi(2, 127);
        v.m->reset(v.m); // no glide to the new pitch
        const std::vector<float> s = v.render(4096);
        // A period of 4 repeats at lag 4 but not at lag 2; the second measure rules out a constant
        // output and a period of 2, which would also pass the first.
        double repeat = 0.0, half = 0.0;
        for (size_t i = 1024; i < 4000; ++i)
        {
            repeat = std::max(repeat, (double)fabsf(s[i] - s[i + 4]));
            half = std::max(half, (double)fabsf(s[i] - s[i + 2]));
        }
        EXPECT_LT(repeat, 0.01) << wave;
        EXPECT_GT(half, 0.3) << wave;
    }
}

TEST(PmVco, PulseHighPartStaysWithinTwoSamplesOfEitherEnd)
{
    const struct
    {
        float pwm_input;
        bool count_high; // count the samples above the middle, else below
    } cases[] = {{-10.0f, true}, {10.0f, false}};
    for (const auto &c : cases)
    {
        // An input of -10 or 10 pushes the width far past its range, so the limit alone decides
        // how short the high or the low part becomes.
        Vco v;
        v.midi(1, 0); // three octaves down: 1348.5 samples
        v.midi(4, 2);
        v.plain(21, 1.0f);
        v.fill(4, c.pwm_input);
        const std::vector<float> s = v.render(44100);
        // Twenty cycles of 1348.5 samples, starting at 8192 because the pitch first glides down
        // from middle C.
        const size_t from = 8192, to = from + (size_t)lround(20 * 8 * middleC);
        // Halfway between the level the output mostly holds and the other one.
        std::vector<float> sorted(s.begin() + (long)from, s.begin() + (long)to);
        // The median is the level held nearly all the time, whichever end the pulse is pushed to.
        // The levels shift with the width, since the pulse is centred, so a fixed threshold would
        // be less sure.
        std::nth_element(sorted.begin(), sorted.begin() + (long)sorted.size() / 2, sorted.end());
        const float typical = sorted[sorted.size() / 2];
        const float middle = c.count_high ? typical + 0.5f : typical - 0.5f;
        const long count = std::count_if(s.begin() + (long)from, s.begin() + (long)to,
                                         [&](float y) { return c.count_high == (y > middle); });
        // Divided by the twenty cycles, the count is the mean length of the short part, expected
        // near 2 samples.
        EXPECT_NEAR((double)count / 20.0, 2.0, 0.6) << c.pwm_input;
    }
}

TEST(PmVco, SineAddsTheSubVoiceOnlyAboveTheSmallestAmount)
{
    for (int sub : {0, 127})
    {
        Vco v;
        v.midi(4, 0);
        v.midi(17, sub);
        const std::vector<float> s = v.render(8192);
        const float peak = *std::max_element(s.begin() + 1000, s.end());
        // The lag is 169 against a true period of 168.56. That 0.44 sample alone makes a 0.7 sine
        // differ by about 0.7 x 2 pi x 0.44 / 168.56 = 0.011, hence the limit of 0.03 below rather
        // than zero.
        const size_t lag = (size_t)lround(middleC);
        double change = 0.0; // how far one cycle differs from the next
        for (size_t i = 1000; i < 4000; ++i)
            change = std::max(change, (double)fabsf(s[i] - s[i + lag]));
        if (sub == 0)
        {
            EXPECT_NEAR(peak, 0.7f, 0.002f);
            EXPECT_LT(change, 0.03);
        }
        else
        {
            EXPECT_GT(peak, 1.1f);
            EXPECT_GT(change, 0.5);
            double twoCycles = 0.0; // the sub voice repeats every second cycle
            for (size_t i = 1000; i < 4000; ++i)
                twoCycles =
                    std::max(twoCycles, (double)fabsf(s[i] - s[i + (size_t)lround(2 * middleC)]));
            EXPECT_LT(twoCycles, 0.05);
        }
    }
}

// With 8192 draws the extremes come close to both bounds, so the checks at 0.85 catch too small a
// range and those at 0.9 too large a one. The standard error of the mean is about 0.006, well
// inside 0.05.
TEST(PmVco, NoiseIsUniformWithinPointNine)
{
    Vco v;
    v.midi(4, 3);
    const std::vector<float> s = v.render(8192);
    const auto [low, high] = std::minmax_element(s.begin(), s.end());
    EXPECT_GE(*low, -0.9f);
    EXPECT_LE(*high, 0.9f);
    EXPECT_LT(*low, -0.85f);
    EXPECT_GT(*high, 0.85f);
    EXPECT_NEAR(mean(s, 0, s.size()), 0.0, 0.05);
}

// Number 5 selects no waveform: it reads back as sent, yet the sine goes on. The twin that never
// gets the message must match sample for sample, so even a jump in phase would fail.
TEST(PmVco, WaveFiveKeepsTheRunningWaveform)
{
    Vco a, b;
    a.midi(4, 0);
    b.midi(4, 0);
    const std::vector<float> head = a.render(1000);
    EXPECT_EQ(head, b.render(1000));
    a.midi(4, 5);
    EXPECT_EQ(a.get(4).second.value.i, 5);
    EXPECT_EQ(a.render(2000), b.render(2000));
}

TEST(PmVco, SawtoothRisesFromMinusHalfToHalf)
{
    for (int sync : {0, 1})
    {
        Vco v;
        v.midi(13, sync);
        v.midi(4, 1);
        const std::vector<float> s = v.render(8192);
        EXPECT_NEAR(period_in(s, 0.0f, 1000, 8192), middleC, 0.02) << sync;
        // Reversing the signal turns each steep drop into a rise, so the same helper finds where
        // cycles start; positions then count from the end.
        const std::vector<double> falls = rising(std::vector<float>(s.rbegin(), s.rend()), 0.0f);
        ASSERT_GE(falls.size(), 10u);
        // Sampled a quarter and three quarters into a cycle.
        const size_t start = s.size() - (size_t)falls[5];
        // A ramp from -0.5 to 0.5 passes -0.25 at a quarter and 0.25 at three quarters.
        EXPECT_NEAR(s[start + (size_t)(0.25 * middleC)], -0.25f, 0.05f) << sync;
        EXPECT_NEAR(s[start + (size_t)(0.75 * middleC)], 0.25f, 0.05f) << sync;
        EXPECT_NEAR(mean(s, 2000, 2000 + (size_t)lround(30 * middleC)), 0.0, 0.02) << sync;
    }
}

TEST(PmVco, SawtoothSubVoiceLeaksItsOffsetAway)
{
    // The sub amount makes every other edge 1 + s high and the ones between 1 - s: the sawtooth
    // starts s / 2 low, which its integrator's leak takes out within a few thousand samples.
    Vco v;
    v.midi(4, 1);
    v.midi(17, 127);
    const std::vector<float> s = v.render(30000);
    const size_t lag = (size_t)lround(middleC);
    double change = 0.0;
    for (size_t i = 20000; i < 22000; ++i)
        change = std::max(change, (double)fabsf(s[i] - s[i + lag]));
    EXPECT_GT(change, 0.5) << "cycles alternate";
    // Forty cycles are an even number, so high and low cycles pair up and the alternation cancels
    // out of the mean.
    EXPECT_NEAR(mean(s, 20000, 20000 + (size_t)lround(40 * middleC)), 0.0, 0.02);
}

TEST(PmVco, SyncedPulseAtRatioOneSoundsAsTheFreePulse)
{
    Vco free, synced;
    // Selecting wave 2 is needed even though a fresh module already plays a pulse: that one is
    // synced and lies between 0 and 1, not centred.
    free.midi(4, 2);
    synced.midi(13, 1);
    synced.midi(4, 2);
    const std::vector<float> a = free.render(8192), b = synced.render(8192);
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, (double)fabsf(a[i] - b[i]));
    EXPECT_LT(worst, 0.01);
    // A centred pulse that is high for a fifth of the cycle lies at -0.2 and 0.8, which puts its
    // middle at 0.3.
    EXPECT_NEAR(period_in(b, 0.3f, 0, 8192), middleC, 0.02);
}

TEST(PmVco, HardSyncRestartsTheSlaveAtTheMasterPeriod)
{
    // Ratio 2^(40/127 x log2 20): the slave runs faster, the output still repeats at the master.
    for (int wave : {1, 2})
    {
        Vco v;
        v.midi(13, 1);
        v.midi(4, wave);
        v.midi(18, 40);
        const std::vector<float> s = v.render(16384);
        // Sixteen cycles bring the lag within a hundredth of a sample of a whole number, so steep
        // edges line up; one cycle rounded to 169 would be off by 0.44.
        const size_t lag = (size_t)lround(middleC * 16); // 16 master cycles: 2697.0 samples
        double change = 0.0;
        for (size_t i = 8192; i < 12000; ++i)
            change = std::max(change, (double)fabsf(s[i] - s[i + lag]));
        EXPECT_LT(change, 0.1) << wave;
        // A slave cycle of 65.5 samples: two whole sawtooth ramps per master cycle, cut off
        // before a third reaches 0.25. The pulse (high 13.1 samples) rises twice: the reset falls
        // in its low phase, which then starts again instead of rising.
        const std::vector<float> window(s.begin() + 8192, s.begin() + 8192 + (long)lag);
        const float middle = wave == 1 ? 0.25f : 0.295f;
        // Two rises in each of the 16 master cycles. At a ratio of about 2.57 the third sawtooth
        // ramp is cut after 0.57 of its cycle, near 0.07, short of 0.25.
        EXPECT_EQ(rising(window, middle).size(), 32u) << wave;
        if (wave == 2)
        {
            const long high =
                std::count_if(window.begin(), window.end(), [&](float y) { return y > middle; });
            // Two high parts per master cycle, each a fifth of a slave cycle, give 2 x 0.2 / 2.57
            // = 0.156.
            EXPECT_NEAR((double)high / (double)window.size(), 0.4 / exp2(40 / 127.0 * log2(20.0)),
                        0.01);
        }
    }
}

TEST(PmVco, ExtremeSyncSettingsFillTheRingAndStillReturn)
{
    Vco v;
    v.midi(1, 6);   // octave +3
    v.midi(2, 32);  // +20 semitones: master period 6.64 samples
    v.midi(18, 21); // ratio 1.64: slave period 4.05, high time 2
    v.midi(13, 1);
    v.midi(4, 2);
    const std::vector<float> s = v.render(10000);
    EXPECT_TRUE(all_finite(s));
    // Finite output could still be a stuck constant, so the signal must also move.
    EXPECT_GT(*std::max_element(s.begin(), s.end()), *std::min_element(s.begin(), s.end()));
}

// Two equal modules play the same 4000 samples, one of them switched off after the first 1000. The
// joined halves must equal the unbroken run exactly, so nothing may advance while off.
TEST(PmVco, OffWritesZerosOncePerBlockLengthAndFreezesTheOscillator)
{
    Vco a, b;
    for (Vco *v : {&a, &b})
    {
        v->midi(4, 0);
        v->plain(22, 1.0f); // a pitch envelope, so the gate would move it
        v->fill(1, 1.0f);
    }
    std::vector<float> played = a.render(1000, 250);
    a.midi(65535, 0);
    a.fill(1, 0.0f); // a gate that falls and rises while off changes nothing
    a.process(256);
    EXPECT_EQ(std::vector<float>(a.out[0].begin(), a.out[0].begin() + 256),
              std::vector<float>(256, 0.0f));
    // Fives mark the buffer: if they survive the next block of 256, the module did not write
    // again. A block of 300 then has to be zeroed anew because the length changed.
    std::fill(a.out[0].begin(), a.out[0].end(), 5.0f);
    a.process(256);
    EXPECT_EQ(a.out[0][0], 5.0f) << "zeros are written once per block length";
    a.process(300);
    EXPECT_EQ(std::vector<float>(a.out[0].begin(), a.out[0].begin() + 300),
              std::vector<float>(300, 0.0f));
    // The gate is high again before the module is switched on, so on resuming it sees the level it
    // last played with and no new rise.
    a.fill(1, 1.0f);
    a.midi(65535, 1);
    const std::vector<float> resumed = a.render(3000, 250);
    played.insert(played.end(), resumed.begin(), resumed.end());
    EXPECT_EQ(played, b.render(4000, 250));
}

TEST(PmVco, HeldGateStartsThePitchEnvelopeOnce)
{
    Vco v;
    v.midi(4, 0);
    v.plain(22, 1.0f); // one octave, over 0.3 s: 330 control steps of 41 samples
    v.fill(1, 1.0f);
    std::vector<float> s = v.render(30000);
    // The envelope starts an octave up, near 84.3 samples per cycle, and falls during the window,
    // which is why the tolerance is as wide as 4.
    EXPECT_NEAR(period_in(s, 0.0f, 100, 800), middleC / 2, 4.0);
    // 330 steps of 41 samples end near sample 13530, so from 20000 on the pitch must be back at
    // middle C unless the held gate started it again.
    EXPECT_NEAR(period_in(s, 0.0f, 20000, 30000), middleC, 0.05) << "held: no restart";
    v.fill(1, 0.1f); // 0.1 counts as low
    // A block with the gate low has to be played before it rises, or the module would see no edge
    // to start from.
    v.render(512);
    v.fill(1, 0.5f);
    s = v.render(800);
    EXPECT_NEAR(period_in(s, 0.0f, 100, 800), middleC / 2, 4.0) << "restarted";
}

TEST(PmVco, EnvelopeSwitchesOnOnlyFromTheSmallestDepthPlusItsModulator)
{
    Vco v;
    v.midi(4, 0);
    v.fill(1, 1.0f);
    v.midi(10, 0); // depth 0.01: off
    std::vector<float> s = v.render(1000);
    EXPECT_NEAR(period_in(s, 0.0f, 200, 1000), middleC, 0.05);

    // The gate falls and rises again so that a new envelope starts with the new depth.
    v.fill(1, 0.0f);
    v.render(100);
    v.fill(1, 1.0f);
    v.plain(28, 0.05f); // through the default set_parameter: 0.06 octaves, on
    // Sent again once the modulator is in place: 0.01 + 0.05 = 0.06 octaves, which shortens the
    // period from 168.56 to about 161.7 samples.
    v.midi(10, 0);
    s = v.render(1000);
    EXPECT_NEAR(period_in(s, 0.0f, 100, 600), middleC * exp2(-0.06), 1.0);
}

TEST(PmVco, ResetJumpsToTheTunedPeriod)
{
    for (bool reset : {false, true})
    {
        Vco v;
        v.midi(4, 0);
        v.midi(1, 4); // an octave up, gliding over 100 control updates unless reset
        if (reset)
            v.m->reset(v.m);
        const std::vector<float> s = v.render(2000);
        const double period = period_in(s, 0.0f, 200, 2000);
        if (reset)
            EXPECT_NEAR(period, middleC / 2, 0.05);
        else
            EXPECT_GT(period, middleC * 0.6);
    }
}

TEST(PmVco, StateTextHasSeventeenPaddedLinesAndRoundTrips)
{
    Vco a;
    // The order matters: id 12 also sets the ratio, so id 18 follows it, and id 19 comes last to
    // replace the value that id 5 gave the same setting.
    const struct
    {
        int id, kind;
        float value;
    } settings[] = {
        {1, MESSAGE_MIDI_INT, 5},     {2, MESSAGE_MIDI_INT, 17},   {3, MESSAGE_MIDI_INT, 90},
        {5, MESSAGE_MIDI_INT, 33},    {6, MESSAGE_MIDI_INT, 70},   {7, MESSAGE_MIDI_INT, 50},
        {8, MESSAGE_MIDI_INT, 99},    {10, MESSAGE_MIDI_INT, 60},  {11, MESSAGE_MIDI_INT, 45},
        {12, MESSAGE_MIDI_INT, 64},   {18, MESSAGE_MIDI_INT, 100}, {13, MESSAGE_MIDI_INT, 1},
        {4, MESSAGE_MIDI_INT, 1},     {14, MESSAGE_MIDI_INT, 1},   {16, MESSAGE_MIDI_INT, 1},
        {65535, MESSAGE_MIDI_INT, 0}, {19, MESSAGE_VALUE, 0.375f}};
    for (const auto &s : settings)
        a.set(s.id, s.kind, s.value);
    const std::string text = a.state();

    std::istringstream lines(text);
    std::vector<std::string> labels;
    for (std::string line; std::getline(lines, line);)
    {
        ASSERT_EQ(line.compare(0, 2, "  "), 0) << line;
        // Labels sit behind the two-space prefix and are padded to 23 characters; the check below
        // makes sure the value starts right after the padding.
        labels.push_back(line.substr(2, 23));
        EXPECT_NE(line[2 + 23], ' ') << line << ": a value follows the 23-character label";
    }
    ASSERT_EQ(labels.size(), 17u) << text;
    EXPECT_EQ(labels[0], " on_off                ");
    EXPECT_EQ(labels[13], " freq_mod2_inv         ");
    EXPECT_EQ(labels[16], " sync_ratio            ");

    Vco b;
    RecordingListener listener;
    attach_listener(b.m, &listener);
    // The closing brace ends the module's block in the text, so loading stops there.
    b.load(text + "}\n");
    for (int id = 1; id <= 22; ++id)
    {
        const t_message x = a.get(id).second, y = b.get(id).second;
        EXPECT_EQ(x.kind, y.kind) << id;
        if (x.kind == MESSAGE_VALUE) // six significant digits in the text
            EXPECT_NEAR(x.value.f, y.value.f, 1e-5 * fabsf(x.value.f)) << id;
        else
            EXPECT_EQ(x.value.i, y.value.i) << id;
    }
    EXPECT_EQ(b.get(65535).second.value.i, 0);
    EXPECT_EQ(b.get(18).second.value.i, 100) << "a ratio set alone survives";
    // Loading reports in a fixed order of its own: id 12 comes before 10 and 11, and the ratio
    // last, so a ratio set alone is not overwritten by the one that the sub amount implies.
    EXPECT_EQ(listener.ids(),
              (std::vector<int>{65535, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11, 13, 14, 15, 16, 18}));
    // Saving the loaded module must give the same characters, so rounding to six digits does not
    // drift with repeated saves.
    EXPECT_EQ(b.state(), text);
}

TEST(PmVco, StateTextWithoutRatioOrWithOddValuesLoadsAsTheKnobSays)
{
    const struct
    {
        const char *what;
        const char *text;
        int query;
        // The reading of the knob, not the number in the text: octave 2 reads as 2 + 3 = 5,
        // semitones 0 as 12, and a ratio of 20, the top of the range, as 127.
        int expected;
    } cases[] = {
        {"no ratio line: the ratio the sub knob gives", " sub_amount 0.1\n}\n", 18, 63},
        {"ratio before sub amount still applies", " sync_ratio 20\n sub_amount 0.1\n}\n", 18, 127},
        {"malformed semitones read as 0", " semitones twelve\n}\n", 2, 12},
        {"malformed fine reads as 0", " fine nan\n}\n", 3, 64},
        {"malformed pulse width reads as 0", " pulse_width 0x\n}\n", 7, -9},
        {"unknown names are skipped", " colour 7\n octave 2\n}\n", 1, 5},
        {"a text cut short ends at its end", " octave 1\n wave_type", 1, 4},
    };
    for (const auto &c : cases)
    {
        Vco v;
        RecordingListener listener;
        attach_listener(v.m, &listener);
        v.load(c.text);
        EXPECT_EQ(v.get(c.query).second.value.i, c.expected) << c.what;
        // Settings missing from the text are reported too, so the count does not depend on how
        // much was read; only the ratio's report needs its own line, giving 18 instead of 17.
        EXPECT_EQ(listener.ids().size(), strstr(c.text, "sync_ratio") ? 18u : 17u) << c.what;
        // Odd values must not only read back sensibly but also leave an oscillator that still
        // renders.
        EXPECT_TRUE(all_finite(v.render(1024))) << c.what;
    }
}
