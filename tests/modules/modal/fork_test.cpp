// The fork's tine model: its sections' tuning, how the damper and the periodic check recompute,
// the two tunings of old_new, the tone's limit and the messages' readings.
#include "modules/modal/creators.h"
#include "modules/modal/fork_model.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Blocks of 512 with the gate, a step of excitation at sample `step` of the first block (none
// when negative) and a constant pitch; the output.
std::vector<float> play(ModuleBench &t, float gate, int blocks, int step, float pitch = 0.0f)
{
    // Inputs 1 and 3 are filled once, before the loop. Input 2 is sent again before each block
    // because its content changes after the first.
    std::vector<float> out;
    t.input(1, std::vector<float>(512, gate));
    t.input(3, std::vector<float>(512, pitch));
    std::vector<float> e(512, step >= 0 ? 1.0f : 0.0f);
    // With `step` 15, samples 0 to 14 stay 0 and the rest are 1. With `step` 0 the whole block is
    // 1, so the rise comes at the very first sample.
    for (int i = 0; i < step && i < 512; ++i)
        e[(size_t)i] = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        t.input(2, e);
        t.process(512);
        out.insert(out.end(), t.out[0].begin(), t.out[0].end());
        if (step < 0)
            continue;
        // Without this refill a step at 25 would drop to 0 for the first 25 samples of each later
        // block and strike again there.
        std::fill(e.begin(), e.end(), 1.0f); // the step is held
    }
    return out;
}

// Largest magnitude over samples `from` up to but not including `to`, cut off at the end of `v`;
// an empty range gives 0. fmaxf passes over NaN, so callers that care about finite output test for
// it separately.
float peak(const std::vector<float> &v, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to && i < v.size(); ++i)
        p = fmaxf(p, fabsf(v[i]));
    return p;
}

// Zero counts as positive, so -1, 0, 1 is one change and not two. A steady tone gives two changes
// per period.
int sign_changes(const std::vector<float> &v)
{
    int count = 0;
    for (size_t i = 1; i < v.size(); ++i)
        count += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
    return count;
}
} // namespace

TEST(Fork, SectionsComeFromOneModeStringsAtTheirFrequencies)
{
    // Frequency goes as one over length: length times hz is about 50 in each row, for example
    // 0.0269266 * 1856.9.
    const struct
    {
        float length, hz;
    } cases[] = {{0.1911169f, 261.6f}, {0.0269266f, 1856.9f}, {0.13612479f, 367.3f}};
    for (const auto &c : cases)
    {
        float omega = 0.0f, damping = 0.0f;
        ASSERT_TRUE(fork_string_section(c.length, 44100.0f, &omega, &damping));
        // `omega` is in radians per sample, hence the rate and 2 pi to reach Hz. The damping is
        // compared unscaled and is the same 40 for each length.
        EXPECT_NEAR(omega * 44100.0f / (2.0 * M_PI), c.hz, 0.1) << c.length;
        EXPECT_NEAR(damping, 40.0f, 1e-3f);
    }
}

TEST(Fork, AHeldConstantExcitationOnlyStrikes)
{
    ModuleBench t(create_fork("44100 512 f"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "fork");
    const std::vector<float> out = play(t, 1.0f, 40, 0);
    // Compares the first four blocks with the last four of 20480 samples, about 0.46 s. A section
    // that went on answering the held 1 would not fall below 0.6 of its first peak.
    EXPECT_GT(peak(out, 0, 2048), 1e-3f);
    EXPECT_LT(peak(out, out.size() - 2048, out.size()), 0.6f * peak(out, 0, 2048));
    for (float v : out)
        ASSERT_TRUE(isfinite(v));
}

TEST(Fork, APitchAwayFromZeroIsFirstTakenUpAtSampleTwenty)
{
    // Without a gate the coefficients stay 0 until the periodic check recomputes them.
    ModuleBench early(create_fork("44100 512 f"));
    // A step at 15 meets coefficients that are still 0, and holding it afterwards strikes nothing,
    // so both blocks stay silent. A step at 25 comes after the check at sample 20 and sounds.
    EXPECT_EQ(peak(play(early, 0.0f, 2, 15, 0.5f), 0, 1024), 0.0f);
    ModuleBench late(create_fork("44100 512 f"));
    EXPECT_GT(peak(play(late, 0.0f, 2, 25, 0.5f), 0, 1024), 1e-4f);
}

TEST(Fork, OldNewTunesTheTineOneWayByMessageAndTwoWaysFromAState)
{
    // In Hz the expected tunings are about 1857.5, 1632.5 and 1922.9, far enough apart for the 3
    // Hz tolerance to tell them from each other. The last row loads no old_new and gets the same
    // tuning as the message.
    const struct
    {
        const char *lines;
        bool message;
        double omega; // times the rate
    } cases[] = {
        {"", true, 11671.0195},
        {"old_new 1", false, 10257.3467},
        {"old_new 0", false, 12081.9707},
        {"", false, 11671.0195},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_fork("44100 512 f"));
        ASSERT_NE(t.m, nullptr);
        // The tine alone: the tone and noise silent, the balance wholly on the tine.
        load_text(t.m, std::string("amplitude_tone 0 amplitude_noise 0 tine_balance 0 ") + c.lines);
        if (c.message)
            t.set(40, MESSAGE_MIDI_INT, 1.0f);
        // 86 blocks are 44032 samples, just under a second, so one sign change is worth about 0.5
        // Hz.
        const std::vector<float> out = play(t, 1.0f, 86, 0);
        const double hz = c.omega / (2.0 * M_PI);
        EXPECT_NEAR(sign_changes(out) / (2.0 * 86 * 512 / 44100.0), hz, 3.0) << c.lines;
    }
}

TEST(Fork, APitchLiftingTheToneAboveNineTenthsOfNyquistSilencesOnlyIt)
{
    // Reading the pitch as octaves above 261.6 Hz, 6 gives 16742 Hz and 6.3 gives 20612 Hz, on
    // either side of 0.9 * 22050 = 19845. The last row adds noise to show that the rest still
    // sounds.
    const struct
    {
        float pitch, noise;
        bool sounds;
    } cases[] = {{6.0f, 0.0f, true}, {6.3f, 0.0f, false}, {6.3f, 1.0f, true}};
    for (const auto &c : cases)
    {
        ModuleBench t(create_fork("44100 512 f"));
        load_text(t.m, "amplitude_tine 0 amplitude_noise " + std::to_string(c.noise));
        const std::vector<float> out = play(t, 1.0f, 2, 0, c.pitch);
        EXPECT_EQ(peak(out, 0, out.size()) > 1e-6f, c.sounds) << c.pitch << ' ' << c.noise;
    }
}

TEST(Fork, MessagesReadBackAndBadValuesAreRefused)
{
    ModuleBench t(create_fork("44100 512 f"));
    ASSERT_NE(t.m, nullptr);
    // Id 99 has no setting behind it: the message is accepted without an error and reads back as
    // 0.
    const struct
    {
        int id, value, reading;
    } cases[] = {{1, 0, 0},    {1, 100, 100},  {3, 40, 40},  {11, 90, 90}, {13, 80, 80},
                 {14, 70, 70}, {17, 127, 127}, {20, 64, 64}, {21, 50, 50}, {23, 30, 30},
                 {24, 20, 20}, {37, 64, 64},   {40, 1, 1},   {99, 5, 0}};
    for (const auto &c : cases)
    {
        EXPECT_EQ(t.set(c.id, MESSAGE_MIDI_INT, (float)c.value), 0);
        const auto reply = t.get(c.id);
        EXPECT_EQ(reply.first, 0);
        EXPECT_EQ(reply.second.kind, MESSAGE_MIDI_INT);
        EXPECT_NEAR(reply.second.value.i, c.reading, 1) << c.id;
    }
    // A sample rate of 0 or no number would divide the tuning by it: ignored.
    t.set(0, MESSAGE_MIDI_FLOAT, 0.0f);
    // NaN compares false with everything, so a test for a rate of 0 or less does not catch it by
    // itself.
    t.set(0, MESSAGE_MIDI_FLOAT, NAN);
    load_text(t.m, "damping_tone nan");
    const std::vector<float> out = play(t, 1.0f, 4, 0);
    for (float v : out)
        ASSERT_TRUE(isfinite(v));
    // Silence would pass the finite check too, so the module must also still sound.
    EXPECT_GT(peak(out, 0, out.size()), 1e-4f);
    EXPECT_EQ(create_fork("44100 f"), nullptr);
    EXPECT_EQ(create_fork("0 512 f"), nullptr);
}

TEST(Fork, TwelveStateLinesRoundTrip)
{
    ModuleBench t(create_fork("44100 512 f"));
    // Eleven ids move their settings off the defaults; old_new, the twelfth line, is set through
    // the text below.
    for (int id : {1, 3, 11, 13, 14, 17, 20, 21, 23, 24, 37})
        t.set(id, MESSAGE_MIDI_INT, 40.0f);
    load_text(t.m, "old_new 1");
    const std::string text = saved_text(t.m);
    const char *keys[] = {" release_time     ", " damping_tone     ", " amplitude_tone   ",
                          " damping_tine     ", " damp_freq_tine   ", " amplitude_tine   ",
                          " tine_balance     ", " noise_pitch      ", " damping_noise    ",
                          " damp_freq_noise  ", " amplitude_noise  ", " old_new      "};
    size_t at = 0;
    for (const char *key : keys)
    {
        EXPECT_EQ(text.compare(at, strlen(key), key), 0) << text;
        // Moves to the start of the next line. If no newline is left, npos + 1 wraps to 0 and the
        // next comparison fails. After the last line `at` equals the text's size, which proves
        // that nothing follows it.
        at = text.find('\n', at) + 1;
    }
    EXPECT_EQ(at, text.size());
    // The copy has another name, so equal texts also show that the name is not part of them.
    ModuleBench copy(create_fork("44100 512 g"));
    load_text(copy.m, text);
    EXPECT_EQ(saved_text(copy.m), text);
}
