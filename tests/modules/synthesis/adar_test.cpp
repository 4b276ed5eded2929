// The attack-release envelope: its mode and parameters, the gate it needs seen low, AD and AR
// operation, the reports of each shape, and its state text.
#include "modules/synthesis/creators.h"
#include "tests/modules/synthesis/envelope_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// At 1 kHz: a 10-sample attack, a 20-sample release.
const char *const shortEnvelope = "1000 64 0.01 0.02 ad";
} // namespace

TEST(Adar, ModeIsStoredInvertedAndOtherIdsAreIgnored)
{
    ModuleBench b(create_adar(shortEnvelope));
    EXPECT_EQ(envelope_answer_of(b, 20), 1); // a fresh adar runs AD
    EXPECT_NE(envelope_save(b.m).find("   mode       0\n"), std::string::npos);
    const struct
    {
        int v;
        const char *line;
        int answer;
    } modes[] = {{0, "   mode       1\n", 0}, {5, "   mode       0\n", 1}};
    // The stored mode is 1 for AR and 0 for AD, the reverse of the message. A 0 is sent first,
    // because a fresh module already holds the state that 5 leads to, and the 5 is answered as 1.
    for (const auto &c : modes)
    {
        b.set(20, MESSAGE_MIDI_INT, (float)c.v);
        EXPECT_NE(envelope_save(b.m).find(c.line), std::string::npos) << c.v;
        EXPECT_EQ(envelope_answer_of(b, 20), c.answer) << c.v;
    }
    const std::string before = envelope_save(b.m);
    // Ids 2 and 3 are decay and sustain in the ADSR envelope. This one has neither, so the
    // messages must leave the saved text as it was.
    b.set(3, MESSAGE_MIDI_INT, 100);
    b.set(2, MESSAGE_MIDI_INT, 100);
    b.set(1, MESSAGE_VALUE, 100); // a kind it does not take
    EXPECT_EQ(envelope_save(b.m), before);
    // Asking for an id the envelope does not have returns 1 together with a value of 0.
    EXPECT_EQ(b.get(3).first, 1);
    EXPECT_EQ(b.get(3).second.value.i, 0);
    // A time is the MIDI value over 32, squared, in seconds: 32 gives 1, and 127 gives 3.96875
    // squared, printed as 15.751.
    b.set(1, MESSAGE_MIDI_INT, 32);
    b.set(4, MESSAGE_MIDI_FLOAT, 127);
    EXPECT_EQ(envelope_save(b.m), "   attack     1\n"
                                  "   release    15.751\n"
                                  "   mode       0\n"
                                  "   linear     0\n");
    EXPECT_EQ(envelope_answer_of(b, 1), 32);
    EXPECT_EQ(envelope_answer_of(b, 4), 127);
}

TEST(Adar, AnAttackNeedsTheGateSeenLowFirst)
{
    for (int linear : {0, 1})
    {
        ModuleBench b(create_adar(shortEnvelope));
        b.set(5, MESSAGE_MIDI_INT, linear);
        // The gate is high from the very first sample and no low has been seen, so the whole block
        // stays at 0.
        EXPECT_EQ(envelope_play(b, gate_pulse(0, 50)), std::vector<float>(50, 0.0f)) << linear;
        // The same module now gets one low sample, which arms it, and the gate that rises at index
        // 1 then starts the attack.
        const std::vector<float> out = envelope_play(b, gate_pulse(1, 5));
        EXPECT_EQ(out[1], 0.0f) << linear; // the rising sample starts it
        EXPECT_GT(out[2], 0.0f) << linear;
    }
}

TEST(Adar, AdFallsToZeroWithTheGateHeldWhileArHoldsThePeak)
{
    const struct
    {
        int mode_v; // id 20: 0 sets AR
        float held; // the level with the gate still high after attack and release
    } cases[] = {{1, 0.0f}, {0, 1.0f}};
    for (const auto &c : cases)
    {
        ModuleBench b(create_adar(shortEnvelope));
        b.set(20, MESSAGE_MIDI_INT, (float)c.mode_v);
        // The gate rises at index 1 and falls at 101. Attack and release together are over well
        // before index 40, so from there to 100 the output shows what each mode does with a held
        // gate. The 40 low samples at the end outlast the 20-sample release.
        const std::vector<float> out = envelope_play(b, gate_pulse(1, 100, 40));
        EXPECT_EQ(out[12], 1.0f) << c.mode_v; // the peak at the attack's end
        for (int i = 40; i <= 100; ++i)
            ASSERT_EQ(out[(size_t)i], c.held) << c.mode_v << ' ' << i;
        EXPECT_EQ(out.back(), 0.0f) << c.mode_v;
        // AD: the held gate starts nothing; it must fall and rise again.
        EXPECT_GT(envelope_play(b, gate_pulse(0, 3))[2], 0.0f) << c.mode_v;
    }
}

TEST(Adar, ExponentialShapeShowsOneActivityIndicatorLinearOnePerStage)
{
    // Pairs are an indicator id and its on or off value. In the linear shape 11 is attack, 13
    // hold, 14 release and 15 rest, and a change switches the old stage off before the new one on.
    // The exponential shape uses 11 alone and sends its 1 again for each active stage.
    const struct
    {
        int linear;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {0, {{11, 0}, {11, 1}, {11, 1}, {11, 1}, {11, 0}}},
        {1,
         {{14, 0},
          {15, 1},
          {15, 0},
          {11, 1},
          {11, 0},
          {13, 1},
          {13, 0},
          {14, 1},
          {14, 0},
          {15, 1}}},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(create_adar(shortEnvelope));
        b.set(20, MESSAGE_MIDI_INT, 0); // AR: rest, attack, hold, release, rest
        b.set(5, MESSAGE_MIDI_INT, (float)c.linear);
        RecordingListener listener;
        attach_listener(b.m, &listener);
        // A block size of 0 plays sample by sample. Larger blocks could pass through a stage
        // without reporting it.
        envelope_play(b, gate_pulse(1, 20, 2), 0);
        EXPECT_EQ(envelope_reports(listener), c.expected) << c.linear;
    }
}

TEST(Adar, StateTextRoundTripsAndAnyNonZeroLoadedModeHolds)
{
    ModuleBench b(create_adar(shortEnvelope));
    b.set(20, MESSAGE_MIDI_INT, 0);
    b.set(5, MESSAGE_MIDI_INT, 1);
    const std::string text = envelope_save(b.m);
    EXPECT_EQ(text, "   attack     0.01\n"
                    "   release    0.02\n"
                    "   mode       1\n"
                    "   linear     1\n");
    ModuleBench copy(create_adar("1000 64 0 0 ad2"));
    RecordingListener listener;
    attach_listener(copy.m, &listener);
    // The saved text has no closing brace of its own, and the loader reads up to one, so it is
    // added here.
    envelope_load(copy.m, text + "}\n");
    EXPECT_EQ(envelope_save(copy.m), text);
    // Loading announces the parameters in order of id, not in the order of the text, where mode
    // (20) comes before linear (5).
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 4, 5, 20}));

    ModuleBench odd(create_adar(shortEnvelope));
    // The number is kept as loaded and not reduced to 1. Any stored mode other than 0 means AR,
    // hence the answer 0.
    envelope_load(odd.m, " mode 7 }");
    EXPECT_NE(envelope_save(odd.m).find("   mode       7\n"), std::string::npos);
    EXPECT_EQ(envelope_answer_of(odd, 20), 0);
    const std::vector<float> out = envelope_play(odd, gate_pulse(1, 60));
    EXPECT_EQ(out.back(), 1.0f); // held as AR
}

TEST(Adar, NegativeLoadedTimesAreInstant)
{
    ModuleBench b(create_adar("1000 64 -0.5 -3 ad"));
    envelope_load(b.m, " release -1 }");
    // A timed attack still gives 0 on the rising sample. With no steps to run, that sample is
    // already the peak.
    const std::vector<float> out = envelope_play(b, gate_pulse(1, 3));
    EXPECT_EQ(out, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f})); // AD: up and down at once
}

TEST(Adar, MalformedCreationTextsGiveNoModule)
{
    // In turn: an empty text, a missing name, a time that is no number, and a rate that is no
    // number.
    for (const char *text : {"", "1000 64 0.01 0.02", "1000 64 x 0.02 ad", "fast 64 0.01 0.02 ad"})
        EXPECT_EQ(create_adar(text), nullptr) << text;
    ModuleBench b(create_adar(shortEnvelope));
    EXPECT_STREQ(b.m->type_name, "adar");
    EXPECT_STREQ(b.m->name, "ad");
    EXPECT_EQ(b.m->num_inputs, 1);
}
