/*
 * Checks the one-pole low-pass and high-pass modules through their single parameter, the cutoff:
 * MIDI messages in, MIDI answers and state text out, and a few rendered blocks. Both use a scale
 * of 16 x 2^(n / 13) Hz for MIDI value n. A cutoff that cannot be used makes creation return null,
 * while on a living module it leaves the earlier cutoff in place.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(Lowpass1, CutoffMessagesAnswersAndPassThrough)
{
    ModuleBench t(create_lowpass1("44100 512 500 lp"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "lowpass1");
    // 16 x 2^(64 / 13) is 485.416 Hz, and the answer turns that back into 64.
    t.set(1, MESSAGE_MIDI_INT, 64.0f);
    EXPECT_EQ(saved_text(t.m), " cutoff       485.416\n");
    EXPECT_EQ(answer(t, 1), 64);
    const struct
    {
        int v;
        bool passes; // w = 2 pi cutoff / rate above 1
    } cases[] = {{100, false}, {114, false}, {115, true}, {127, true}};
    // The switch to pass-through lies between 114 (about 6981 Hz, w = 0.995) and 115 (about 7364
    // Hz, w = 1.049). From there on the output must equal the input bit for bit.
    for (const auto &c : cases)
    {
        ModuleBench f(create_lowpass1("44100 512 500 lp"));
        f.set(1, MESSAGE_MIDI_FLOAT, (float)c.v);
        EXPECT_EQ(answer(f, 1), c.v);
        f.input(1, noise_block(3));
        f.process(512);
        EXPECT_EQ(f.out[0] == f.in[0], c.passes) << c.v;
    }
}

TEST(Lowpass1, AnUnknownIdIsNotFound)
{
    ModuleBench t(create_lowpass1("44100 512 500 lp"));
    EXPECT_EQ(t.get(1).first, 0);
    EXPECT_EQ(t.get(2).first, 1);
    EXPECT_EQ(t.get(9).second.value.i, 0);
}

TEST(Lowpass1, ACutoffThatIsNotPositiveAndFiniteIsNotTaken)
{
    for (const char *text : {"44100 512 0 lp", "44100 512 -20 lp", "44100 512 nan lp",
                             "44100 512 inf lp", "0 512 500 lp", "44100 512 lp"})
        EXPECT_EQ(create_lowpass1(text), nullptr) << text;
    ModuleBench t(create_lowpass1("44100 512 500 lp"));
    // Each refused value must leave 500 standing, so one module can serve the whole loop.
    for (const char *value : {"0", "-100", "inf", "nan"})
    {
        load_text(t.m, std::string("cutoff ") + value);
        EXPECT_EQ(saved_text(t.m), " cutoff       500\n") << value;
    }
    t.set(1, MESSAGE_MIDI_FLOAT, 1e9f); // 2^(1e9 / 13) Hz overflows
    EXPECT_EQ(saved_text(t.m), " cutoff       500\n");
}

TEST(Highpass1, AnswersAndStateLine)
{
    const struct
    {
        const char *cutoff;
        int answer;
    } cases[] = {{"5", 0}, {"16", 0}, {"17", 1}, {"13900", 126}, {"13963", 127}, {"20000", 127}};
    // The answer is 13 x log2(cutoff / 16), rounded down and held within 0 to 127: 13900 Hz gives
    // 126.9 and reads 126, 20000 Hz gives 133.7 and reads 127.
    for (const auto &c : cases)
    {
        ModuleBench t(create_highpass1((std::string("44100 512 ") + c.cutoff + " hp").c_str()));
        ASSERT_NE(t.m, nullptr);
        EXPECT_EQ(answer(t, 1), c.answer) << c.cutoff;
        EXPECT_EQ(saved_text(t.m), std::string("cutoff     ") + c.cutoff + "\n");
    }
    ModuleBench t(create_highpass1("44100 512 500 hp"));
    t.set(1, MESSAGE_VALUE, 90.0f); // another kind reads as MIDI 0
    EXPECT_EQ(saved_text(t.m), "cutoff     16\n");
    EXPECT_EQ(t.get(2).first, 1);
}

TEST(Highpass1, BlocksAConstantAndRejectsUnusableCutoffs)
{
    ModuleBench t(create_highpass1("44100 512 500 hp"));
    t.input(1, std::vector<float>(512, 1.0f));
    // The step at the start passes through at first; 2048 samples let it die away before the last
    // one is checked.
    for (int block = 0; block < 4; ++block)
        t.process(512);
    EXPECT_NEAR(t.out[0][511], 0.0f, 1e-6f);
    // 44100 / pi is about 14037.5, which is where this negative cutoff makes the divisor vanish.
    EXPECT_EQ(create_highpass1("44100 512 -14037 hp"), nullptr); // 1 + a would be 0
    load_text(t.m, "cutoff -14037");
    EXPECT_EQ(saved_text(t.m), "cutoff     500\n");
}
