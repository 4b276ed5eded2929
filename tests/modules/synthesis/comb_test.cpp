/*
 * Drives the comb module through a ModuleBench: settings go in as messages or state text and are
 * read back with answer, while rendered blocks show the delay, the feedback and the limits. Audio
 * enters input 1 and a modulation signal input 2. Each test creates its own module, so no setting
 * carries over from one test to the next.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>

namespace
{
enum
{
    COARSE = 1,
    FINE = 2,
    RANGE = 3,
    MOD1 = 5,
    MOD2 = 6,
    FEEDBACK = 7,
    FREQUENCY = 9
};
} // namespace

TEST(Comb, MessagesAndTheirAnswers)
{
    ModuleBench t(create_comb("44100 512 c"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "comb");
    EXPECT_EQ(answer(t, FREQUENCY), 256);
    const struct
    {
        int id, value, answer;
    } cases[] = {{COARSE, 0, 0},      {COARSE, 64, 64}, {COARSE, 127, 127}, {FINE, 0, 0},
                 {FINE, 64, 64},      {FINE, 127, 127}, {RANGE, 0, 0},      {RANGE, 5, 5},
                 {MOD1, 32, 32},      {MOD2, 127, 127}, {FEEDBACK, 0, 0},   {FEEDBACK, 64, 64},
                 {FEEDBACK, 127, 127}};
    for (const auto &c : cases)
    {
        t.set(c.id, MESSAGE_MIDI_INT, (float)c.value);
        EXPECT_EQ(answer(t, c.id), c.answer) << c.id << ' ' << c.value;
    }
    // The loop leaves coarse and fine at 127 and range at 5, so the three are set again before the
    // frequency is read.
    t.set(COARSE, MESSAGE_MIDI_INT, 64.0f);
    t.set(FINE, MESSAGE_MIDI_INT, 64.0f);
    t.set(RANGE, MESSAGE_MIDI_INT, 2.0f);
    EXPECT_EQ(answer(t, FREQUENCY), 261); // middle C
    EXPECT_EQ(t.get(4).first, 1);
}

TEST(Comb, WithoutFeedbackTheInputComesOutAboutOnePeriodLate)
{
    ModuleBench t(create_comb("44100 512 c")); // 256 Hz: 172.27 samples
    t.input(1, impulse_block());
    t.process(512);
    float sum = 0.0f;
    for (int i = 0; i < 512; ++i)
    {
        // A period is 44100 / 256 = 172.27 samples, which falls between two samples. The impulse
        // may therefore spread over a few neighbours, but its sum must stay 1 and sample 172 must
        // hold more than half.
        if (i < 170 || i > 174)
        {
            EXPECT_EQ(t.out[0][(size_t)i], 0.0f) << i;
        }
        sum += t.out[0][(size_t)i];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_GT(t.out[0][172], 0.5f);
}

TEST(Comb, FullFeedbackKeepsTheResonanceWithoutGrowing)
{
    ModuleBench t(create_comb("44100 512 c"));
    t.set(FEEDBACK, MESSAGE_MIDI_INT, 127.0f);
    t.input(1, impulse_block());
    double sum = 0.0;
    float peak = 0.0f;
    for (int block = 0; block < 41; ++block)
    {
        t.process(512);
        // Silence replaces the impulse after the first block; left in place, it would enter again
        // with each block.
        t.input(1, std::vector<float>(512, 0.0f));
        for (float v : t.out[0])
        {
            sum += v;
            peak = fmaxf(peak, fabsf(v));
        }
    }
    // Each period of 172.27 samples carries the impulse once more, smeared but whole.
    EXPECT_NEAR(sum, 41.0 * 512.0 / 172.27, 1.5);
    // The sum grows with each pass, about 20,992 / 172.27 = 121.9 in total, so the peak is what
    // shows that single samples do not build up.
    EXPECT_LE(peak, 1.0f);
}

TEST(Comb, FeedbackOutsideItsRangeIsHeldToZeroAndOne)
{
    ModuleBench t(create_comb("44100 512 c"));
    const struct
    {
        int kind;
        float value;
        int answer;
    } messages[] = {{MESSAGE_MIDI_FLOAT, -50.0f, 0},
                    {MESSAGE_MIDI_FLOAT, 1000.0f, 127},
                    {MESSAGE_MIDI_FLOAT, NAN, 0}};
    // The order matters: NAN follows a reading of 127, so an answer of 0 shows that it was stored
    // as zero and not just ignored.
    for (const auto &c : messages)
    {
        t.set(FEEDBACK, c.kind, c.value);
        EXPECT_EQ(answer(t, FEEDBACK), c.answer) << c.value;
    }
    for (const char *value : {"5", "-3"})
    {
        // State text holds feedback as 0 to 1, not 0 to 127. The 5 is loaded over a 0 and the -3
        // over a 1, so a skipped line would fail.
        load_text(t.m, std::string("feedback ") + value);
        const std::string text = saved_text(t.m);
        EXPECT_NE(text.find(value[0] == '-' ? " feedback     0\n" : " feedback     1\n"),
                  std::string::npos)
            << text;
    }
}

TEST(Comb, AnEffectiveDelayOutOfRangeIsHeldAndOneThatIsNoNumberIsTheUnmodulatedOne)
{
    auto render = [](float in2)
    {
        ModuleBench t(create_comb("44100 512 c"));
        t.set(MOD1, MESSAGE_MIDI_INT, 64.0f); // one octave per unit
        t.set(FEEDBACK, MESSAGE_MIDI_INT, 100.0f);
        t.input(1, noise_block(4));
        t.input(2, std::vector<float>(512, in2));
        std::vector<float> out;
        for (int block = 0; block < 4; ++block)
        {
            t.process(512);
            out.insert(out.end(), t.out[0].begin(), t.out[0].end());
        }
        return out;
    };
    const std::vector<float> plain = render(0.0f);
    // Both renders use the same noise seed, so they can match exactly. NaN never equals itself, so
    // a single one in the output would fail this too.
    EXPECT_EQ(render(NAN), plain);
    // Far below zero, far past the line (it wraps) and beyond any int: all finite.
    for (float in2 : {40.0f, -6.0f, -40.0f, -1e30f, INFINITY})
        for (float v : render(in2))
            ASSERT_TRUE(isfinite(v)) << in2;
}

TEST(Comb, AnswersSaturateAtTheIntegerRange)
{
    ModuleBench t(create_comb("44100 512 c"));
    load_text(t.m, "range 2147483647 coarse 1e30");
    EXPECT_EQ(answer(t, RANGE), INT_MAX);
    EXPECT_EQ(answer(t, COARSE), INT_MAX);
    t.set(RANGE, MESSAGE_MIDI_FLOAT, 1e20f);
    EXPECT_EQ(answer(t, RANGE), INT_MAX);
    t.input(1, noise_block(8));
    t.process(512);
    for (float v : t.out[0])
        ASSERT_TRUE(isfinite(v));
}
