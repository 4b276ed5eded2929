// The struck shapes as lone modules: what a creation text makes, where the points land, and how
// the mode bank they return rings, damps, transposes and saves.
#include "modules/modal/creators.h"
#include "modules/modal/shape_points.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Ids the bank's messages and queries use. They need not be contiguous: id 2 has no name here, and
// the readings test expects a query for it to return 1 as its first value.
enum
{
    AMPLITUDE = 1,
    DAMPING = 3,
    DAMP_FREQ = 4,
    MODULATION = 6,
    FREQ_DEV = 7,
    AMP_FREQ = 8,
    AMP_HIGHPASS = 9
};

// Renders blocks with input 1 at gate, an impulse on input 2 in the first block and input 3 at
// pitch; returns the output.
std::vector<float> ring(ModuleBench &t, float gate, int blocks, bool strike = true, float pitch = 0)
{
    std::vector<float> out;
    // Gate and pitch are set once and hold for the whole call; only the strike input changes
    // between blocks.
    t.input(1, std::vector<float>(512, gate));
    t.input(3, std::vector<float>(512, pitch));
    for (int b = 0; b < blocks; ++b)
    {
        // Later blocks must overwrite the impulse with zeros, or the bank would be struck again
        // each block.
        t.input(2, strike && b == 0 ? impulse_block() : std::vector<float>(512, 0.0f));
        t.process(512);
        // Blocks are joined end to end, so the windows given to the helpers below are plain sample
        // indices: block b starts at 512 * b.
        out.insert(out.end(), t.out[0].begin(), t.out[0].end());
    }
    return out;
}

// Counts sign flips with zero taken as positive. A sine flips twice per period, so 261.62 Hz over
// one second gives about 523.
int sign_changes(const std::vector<float> &v, size_t from, size_t to)
{
    int count = 0;
    for (size_t i = from + 1; i < to; ++i)
        count += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
    return count;
}

// Sum of squares over the half-open range [from, to), accumulated in double so that long or faint
// stretches keep their precision.
double energy(const std::vector<float> &v, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += (double)v[i] * v[i];
    return e;
}

float peak(const std::vector<float> &v, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = fmaxf(p, fabsf(v[i]));
    return p;
}
} // namespace

TEST(ShapePoints, PositionsInMetresBecomeSamplePointRows)
{
    EXPECT_EQ(shape_point(0.3f, 1.2f, 25), 5);
    EXPECT_EQ(shape_point(0.0f, 1.2f, 25), 0);
    EXPECT_EQ(shape_point(1.2f, 1.2f, 25), 24);
    // Positions beyond either end are held to the last or first point rather than indexing outside
    // the table.
    EXPECT_EQ(shape_point(1000.0f, 1.2f, 25), 24);
    EXPECT_EQ(shape_point(-5.0f, 1.2f, 25), 0);
    // 25 points make a 5 x 5 grid, so the centre is ix 2, iy 2, and 2 * 5 + 2 = 12.
    EXPECT_EQ(surface_point(0.5f, 0.5f, 1.0f, 1.0f, 25), 12);
    EXPECT_EQ(surface_point(1.0f, 0.0f, 1.0f, 1.0f, 8), 2); // side 2, though the table has 3
    // The bowed membrane takes the grid by columns: 1 x 2 m at (0.2, 1.0) is ix 0, iy 2.
    EXPECT_EQ(surface_point(0.2f, 1.0f, 1.0f, 2.0f, 25), 2);
    // By columns the two indices change places: iy 2 and ix 0 give 2 * 5 + 0 = 10, where the
    // default order gives 0 * 5 + 2 = 2.
    EXPECT_EQ(surface_point(0.2f, 1.0f, 1.0f, 2.0f, 25, true), 10);
}

TEST(Shapes, EachMakesAModeBankAndRefusesTextsItCannotBuildFrom)
{
    const struct
    {
        t_module *(*create)(const char *);
        const char *text;
        bool made;
    } cases[] = {
        {create_beam, "44100 1024 1.2 261.62 10 25 0.3 0.3 b1", true},
        {create_marimba, "44100 1024 1 261.62 10 11 0.3 0.3 m1", true},
        {create_string, "44100 1024 1 261.62 10 0.01 20 0.3 0.3 s1", true},
        {create_plate, "44100 1024 1 1 261.62 10 25 0.3 0.2 0.4 0.5 p1", true},
        {create_membrane, "44100 1024 1 0.8 261.62 10 30 0.3 0.2 0.4 0.5 d1", true},
        {create_beam, "44100 1024 1.2 261.62 10 0 0.3 0.3 b2", true},    // one mode
        {create_beam, "44100 1024 1.2 261.62 10 5000 0.3 0.3 b3", true}, // 50 modes
        {create_beam, "44100 1024 1.2 261.62 10 25 0.3", false},
        {create_beam, "44100 1024 0 261.62 10 25 0.3 0.3 b4", false},
        {create_marimba, "44100 1024 1 -1 10 11 0.3 0.3 m2", false},
        {create_string, "44100 1024 1 0 10 0 20 0.3 0.3 s2", false},
        {create_plate, "44100 1024 1 0 261.62 10 25 0.3 0.2 0.4 0.5 p2", false},
        {create_membrane, "44100 1024 1 1 nan 10 25 0.3 0.2 0.4 0.5 d2", false},
        {create_beam, nullptr, false},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(c.create(c.text));
        // This has to be an assertion that ends the test, since the lines below dereference the
        // module.
        ASSERT_EQ(t.m != nullptr, c.made) << (c.text ? c.text : "null");
        if (!c.made)
            continue;
        // The creators share one module type and differ only in the modes they fill in, which is
        // why the MultiMode tests can pick whichever shape suits them.
        EXPECT_STREQ(t.m->type_name, "multi_mode");
        EXPECT_EQ(t.m->num_inputs, 3);
        EXPECT_EQ(t.m->num_outputs, 1);
        const std::vector<float> out = ring(t, 1.0f, 8);
        // One flag for the whole output gives at most one failure per text instead of one per
        // sample.
        bool finite = true;
        for (float v : out)
            finite = finite && isfinite(v);
        EXPECT_TRUE(finite) << c.text;
        EXPECT_GT(peak(out, 0, out.size()), 1e-6f) << c.text;
    }
}

TEST(Shapes, ManyBeamAndMarimbaModesStayFinite)
{
    for (auto create : {create_beam, create_marimba})
        for (int n : {30, 40, 50})
        {
            // For 30 modes the text is "44100 512 1 200 1 30 0.1 0.77 x"; only the mode count
            // varies between runs.
            const std::string text = "44100 512 1 200 1 " + std::to_string(n) + " 0.1 0.77 x";
            ModuleBench t(create(text.c_str()));
            ASSERT_NE(t.m, nullptr) << text;
            // Twenty blocks are 10,240 samples, which gives an unstable resonator time to grow
            // until it overflows.
            const std::vector<float> out = ring(t, 1.0f, 20);
            bool finite = true;
            for (float v : out)
                finite = finite && isfinite(v);
            EXPECT_TRUE(finite) << text;
            EXPECT_GT(peak(out, 0, out.size()), 1e-6f) << text;
        }
}

TEST(MultiMode, RingsAtTheShapeFrequencyAndDampsFiveHundredTimesFasterWithTheGateLow)
{
    // One mode: the bank is a single resonator at the requested frequency.
    ModuleBench free_ring(create_beam("44100 1024 1.2 261.62 0.1 1 0.3 0.3 b"));
    ASSERT_NE(free_ring.m, nullptr);
    // 87 blocks are 44,544 samples, just enough to cover the 44,100 counted below.
    const std::vector<float> up = ring(free_ring, 1.0f, 87); // about a second
    EXPECT_NEAR(sign_changes(up, 0, 44100), 2 * 261.62, 2.0);
    // Energy over one period (168.6 samples) at two times: the envelope's decay per sample.
    const double free_rate = log(energy(up, 0, 169) / energy(up, 43801, 43970)) / (2 * 43801.0);
    // The rate is a divisor below, so it must be positive for the ratio to mean anything.
    EXPECT_GT(free_rate, 0.0);

    ModuleBench damped(create_beam("44100 1024 1.2 261.62 0.1 1 0.3 0.3 b"));
    ring(damped, 1.0f, 1, false); // the gate's fall is what recomputes
    const std::vector<float> down = ring(damped, 0.0f, 2);
    // Energy falls as the square of the amplitude, hence the 2 in the divisor. The windows lie
    // only 337 samples apart, about two periods, because the damped ring dies too quickly to
    // measure over a second.
    const double damped_rate = log(energy(down, 0, 169) / energy(down, 337, 506)) / (2 * 337.0);
    EXPECT_NEAR(damped_rate / free_rate, 500.0, 20.0);
}

TEST(MultiMode, ANewBankStaysSilentUntilSomethingRecomputesIt)
{
    ModuleBench t(create_beam("44100 1024 1.2 261.62 10 25 0.3 0.3 b1"));
    ASSERT_NE(t.m, nullptr);
    // The strike does arrive here, but the gate is low from the start, so there is no gate change
    // to trigger a computation of the coefficients.
    const std::vector<float> quiet = ring(t, 0.0f, 2);
    EXPECT_LT(peak(quiet, 0, quiet.size()), 1e-20f);
    // 32 is already the default reading of this parameter: the message itself causes the
    // recomputation, not a new value.
    t.set(DAMP_FREQ, MESSAGE_MIDI_INT, 32.0f);
    const std::vector<float> struck = ring(t, 0.0f, 1);
    EXPECT_GT(peak(struck, 0, struck.size()), 1e-4f);
}

TEST(MultiMode, APitchThatLiftsTheModesAboveNineTenthsOfNyquistSilencesThem)
{
    // 12 kHz lifted by an octave lies above 0.9 pi radians per sample.
    ModuleBench t(create_string("44100 512 1 12000 1 0 1 0.5 0.5 s"));
    ASSERT_NE(t.m, nullptr);
    const std::vector<float> low = ring(t, 1.0f, 1);
    EXPECT_GT(peak(low, 0, 512), 1e-3f);
    // An unstruck block at the new pitch comes first, so that the strike in the next call meets
    // modes that are already silenced. The limit is 0.9 * 22,050 = 19,845 Hz: 12 kHz lies below
    // it, 24 kHz above.
    ring(t, 1.0f, 1, false, 1.0f); // the countdown lets the pitch through
    const std::vector<float> high = ring(t, 1.0f, 2, true, 1.0f);
    // Exact zero, not merely quiet: what was still ringing from the first strike has to be gone as
    // well.
    EXPECT_EQ(peak(high, 0, high.size()), 0.0f);
    // Back down, the mode rings again.
    ring(t, 1.0f, 1, false, 0.0f);
    const std::vector<float> again = ring(t, 1.0f, 1);
    EXPECT_GT(peak(again, 0, 512), 1e-3f);
}

TEST(MultiMode, HalvingTheRateDoublesThePitchFromTheNextRecomputation)
{
    ModuleBench t(create_beam("44100 512 1 441 0.1 1 0.3 0.3 b"));
    ASSERT_NE(t.m, nullptr);
    const std::vector<float> before = ring(t, 1.0f, 4);
    const int changes = sign_changes(before, 0, before.size());
    // The coefficients hold the frequency per sample, so a new rate alone leaves the output
    // samples as they were. Once recomputed, 441 Hz takes 50 samples per period instead of 100.
    t.m->set_sample_rate(t.m, 22050);
    // No new strike: this listens to the ring left over from the first call.
    const std::vector<float> unchanged = ring(t, 1.0f, 4, false);
    EXPECT_NEAR(sign_changes(unchanged, 0, unchanged.size()), changes, 1);
    t.set(DAMP_FREQ, MESSAGE_MIDI_INT, 32.0f); // recomputes
    const std::vector<float> after = ring(t, 1.0f, 4);
    EXPECT_NEAR(sign_changes(after, 0, after.size()), 2 * changes, 2);
}

TEST(MultiMode, MessagesAndTheirReadings)
{
    ModuleBench t(create_beam("44100 1024 1.2 261.62 10 25 0.3 0.3 b1"));
    ASSERT_NE(t.m, nullptr);
    const struct
    {
        int id, reading;
    } defaults[] = {{AMPLITUDE, 90}, {MODULATION, 64}, {DAMP_FREQ, 32},
                    {AMP_FREQ, 64},  {FREQ_DEV, 21},   {AMP_HIGHPASS, 0}};
    for (const auto &d : defaults)
        EXPECT_EQ(answer(t, d.id), d.reading) << d.id;
    const struct
    {
        int id, value, reading;
    } cases[] = {{DAMPING, 0, 0},         {DAMPING, 70, 70},  {AMPLITUDE, 127, 127},
                 {AMPLITUDE, 45, 45},     {DAMP_FREQ, 0, 0},  {DAMP_FREQ, 100, 100},
                 {AMP_FREQ, 20, 20},      {MODULATION, 0, 0}, {FREQ_DEV, 64, 64},
                 {AMP_HIGHPASS, 100, 100}};
    for (const auto &c : cases)
    {
        EXPECT_EQ(t.set(c.id, MESSAGE_MIDI_INT, (float)c.value), 0);
        // A reading is converted back from the stored parameter, so it may differ by one step from
        // the value sent.
        EXPECT_NEAR(answer(t, c.id), c.reading, 1) << c.id << ' ' << c.value;
    }
    EXPECT_EQ(t.get(2).first, 1);
    t.set(DAMPING, MESSAGE_MIDI_INT, 0.0f);
    // The state line holds the internal damping factor, not the message value: message 0 is saved
    // as 1024.
    EXPECT_NE(saved_text(t.m).find(" damping      1024\n"), std::string::npos) << saved_text(t.m);
}

TEST(MultiMode, SixStateLinesRoundTripWithoutTheResidualLevel)
{
    ModuleBench t(create_plate("44100 512 1 1 300 10 25 0.5 0.5 0.3 0.3 p"));
    ASSERT_NE(t.m, nullptr);
    t.set(DAMPING, MESSAGE_MIDI_INT, 40.0f);
    t.set(DAMP_FREQ, MESSAGE_MIDI_INT, 50.0f);
    t.set(AMP_FREQ, MESSAGE_MIDI_INT, 10.0f);
    t.set(AMPLITUDE, MESSAGE_MIDI_INT, 70.0f);
    t.set(MODULATION, MESSAGE_MIDI_INT, 30.0f);
    t.set(FREQ_DEV, MESSAGE_MIDI_INT, 90.0f);
    t.set(AMP_HIGHPASS, MESSAGE_MIDI_INT, 90.0f);
    const std::string text = saved_text(t.m);
    const char *keys[] = {" damping      ", " damp_freq    ", " amp_freq    ",
                          " amplitude    ", " modulation   ", " freq_dev     "};
    size_t at = 0;
    for (const char *key : keys)
    {
        EXPECT_EQ(text.compare(at, strlen(key), key), 0) << text;
        // Moves to the start of the next line. If a newline were missing, npos + 1 would wrap to 0
        // and the size check after the loop would fail.
        at = text.find('\n', at) + 1;
    }
    // Ending exactly at the end of the text shows that nothing follows the six lines.
    EXPECT_EQ(at, text.size()) << text;
    EXPECT_EQ(text.find("amp_highpass"), std::string::npos);

    ModuleBench copy(create_plate("44100 512 1 1 300 10 25 0.5 0.5 0.3 0.3 p"));
    load_text(copy.m, text);
    EXPECT_EQ(saved_text(copy.m), text);
    // The level was set to 90 on the first module, but it is not part of the state, so the copy
    // stays at its default of 0.
    EXPECT_EQ(answer(copy, AMP_HIGHPASS), 0);
    // A load without amp_freq clears it; values that are no number, and a negative damping,
    // are ignored.
    load_text(copy.m, "damping -5 amplitude nan modulation inf");
    const std::string kept = saved_text(copy.m);
    EXPECT_NE(kept.find(" amp_freq    0\n"), std::string::npos) << kept;
    // The first line is damping, which the rejected -5 must leave as it was.
    EXPECT_EQ(kept.substr(0, text.find('\n')), text.substr(0, text.find('\n')));
    // Compares from amplitude to the end of the text, so it also shows that freq_dev, absent from
    // the load, keeps its value, unlike amp_freq.
    EXPECT_NE(kept.find(text.substr(text.find(" amplitude"))), std::string::npos) << kept;
}

TEST(MultiMode, TheResidualHighPassAddsTheForceAboveTheHighestMode)
{
    ModuleBench plain(create_marimba("44100 512 1 200 1 3 0.3 0.3 m"));
    // Both banks come from the same text, so a difference in output can only stem from the
    // residual level.
    ModuleBench residual(create_marimba("44100 512 1 200 1 3 0.3 0.3 m"));
    residual.set(AMP_HIGHPASS, MESSAGE_MIDI_INT, 127.0f);
    const std::vector<float> a = ring(plain, 1.0f, 1), b = ring(residual, 1.0f, 1);
    // The high-passed impulse shows as the coefficients glide in over the first 30 samples.
    float difference = 0.0f;
    for (size_t i = 0; i < 64; ++i)
        difference = fmaxf(difference, fabsf(b[i] - a[i]));
    EXPECT_GT(difference, 0.01f);
    for (float v : b)
        EXPECT_TRUE(isfinite(v));
}

TEST(MultiMode, TheSampleFormRingsLikeTheBlockForm)
{
    ModuleBench t(create_beam("44100 512 1 441 0.1 1 0.3 0.3 b"));
    ASSERT_NE(t.m, nullptr);
    // The sample form reads index 0 of each input. The gate is written once and stays, while the
    // strike has to be cleared after the first tick.
    t.in[0][0] = 1.0f;
    std::vector<float> out;
    for (int i = 0; i < 4410; ++i)
    {
        t.in[1][0] = i == 0 ? 1.0f : 0.0f;
        t.m->tick(t.m);
        out.push_back(t.out[0][0]);
    }
    EXPECT_NEAR(sign_changes(out, 0, out.size()), 88, 2); // 441 Hz over 0.1 s
    // The last 410 samples span about four periods, enough to catch a full peak; with this light
    // damping it must keep over half its early height.
    EXPECT_GT(peak(out, 4000, 4410), 0.5f * peak(out, 0, 400));
}
