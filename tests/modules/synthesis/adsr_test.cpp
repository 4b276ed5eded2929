// The attack-decay-sustain-release envelope: MIDI-scale parameters, both segment shapes, the gate
// thresholds, stage reports, state text, and times and levels that would break the segments.
#include "modules/synthesis/creators.h"
#include "tests/modules/synthesis/envelope_fixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// At 1 kHz: a 10-sample attack, a 20-sample decay to 0.5, a 100-sample release.
const char *const shortEnvelope = "1000 64 0.01 0.02 0.5 0.1 env";
} // namespace

TEST(Adsr, MidiValuesSetSecondsAndLevelsAndAnswerBack)
{
    // Times are the MIDI value over 32, squared, in seconds, so 64 gives 4 and 16 gives 0.25. The
    // sustain is a share of 127, and the linear flag is stored as sent.
    const struct
    {
        int id;
        int kind;
        float v;
        const char *line; // in the saved state text
        int answer;
    } cases[] = {
        {1, MESSAGE_MIDI_INT, 32, "   attack     1\n", 32},
        {1, MESSAGE_MIDI_FLOAT, 127, "   attack     15.751\n", 127},
        {2, MESSAGE_MIDI_INT, 64, "   decay      4\n", 64},
        {3, MESSAGE_MIDI_INT, 127, "   sustain    1\n", 127},
        {4, MESSAGE_MIDI_FLOAT, 16, "   release    0.25\n", 16},
        {5, MESSAGE_MIDI_INT, 1, "   linear     1\n", 1},
        {5, MESSAGE_MIDI_FLOAT, 0, "   linear     0\n", 0},
    };
    for (const auto &c : cases)
    {
        ModuleBench b(create_adsr(shortEnvelope));
        EXPECT_EQ(b.set(c.id, c.kind, c.v), 0);
        EXPECT_NE(envelope_save(b.m).find(c.line), std::string::npos) << c.id << ' ' << c.v;
        EXPECT_EQ(envelope_answer_of(b, c.id), c.answer) << c.id << ' ' << c.v;
        // The answer is an integer message even when the value was set with a float one.
        EXPECT_EQ(b.get(c.id).second.kind, MESSAGE_MIDI_INT);
    }
    ModuleBench b(create_adsr("1000 64 2 0.02 0.5 0.1 env"));
    EXPECT_EQ(envelope_answer_of(b, 1), 45); // trunc(sqrt(2) x 32 + 0.5), from seconds
    b.set(1, MESSAGE_VALUE, 100.0f);         // a kind the envelope does not take
    EXPECT_EQ(envelope_answer_of(b, 1), 45);
    // An id past the five parameters returns 1 and a value of 0.
    EXPECT_EQ(b.get(6).first, 1);
    EXPECT_EQ(b.get(6).second.value.i, 0);
}

TEST(Adsr, ExponentialAttackApproachesThenSnapsToThePeakAndDecaysToTheSustain)
{
    ModuleBench b(create_adsr(shortEnvelope));
    // Each attack step covers 2 pi / 10 = 0.62832 of what is left to the peak, so two steps reach
    // 1 - 0.37168 squared = 0.86185. Ten steps, at indices 3 to 12, come close to 1 without
    // touching it, and the next sample is set to exactly 1. The decay follows the same pattern
    // with 20 steps, at 14 to 33, and lands on 0.5 at 34.
    const std::vector<float> out = envelope_play(b, gate_pulse(2, 60));
    EXPECT_EQ(out[2], 0.0f); // the rising sample starts the attack
    EXPECT_NEAR(out[3], 0.62832f, 1e-5f);
    EXPECT_NEAR(out[4], 0.86185f, 1e-5f);
    EXPECT_NEAR(out[5], 0.94865f, 1e-5f);
    EXPECT_LT(out[12], 1.0f);
    EXPECT_EQ(out[13], 1.0f); // the eleventh sample after the rising one
    EXPECT_LT(out[14], 1.0f);
    EXPECT_EQ(out[34], 0.5f); // the decay's 20 steps done
    EXPECT_EQ(out[61], 0.5f);
}

TEST(Adsr, LinearReleaseEndsWhereItsIncrementsBroughtIt)
{
    ModuleBench b(create_adsr("1000 64 0.01 0.01 0.5 0.003 env"));
    b.set(5, MESSAGE_MIDI_INT, 1);
    // The release lasts 3 samples, so it falls by 0.5 / 3 = 0.16667 each time.
    const std::vector<float> out = envelope_play(b, gate_pulse(1, 40, 10));
    EXPECT_NEAR(out[2], 0.1f, 1e-6f);
    EXPECT_EQ(out[40], 0.5f); // the decay's end lands on the sustain
    EXPECT_EQ(out[41], 0.5f); // the falling sample starts the release
    EXPECT_NEAR(out[42], 0.33333f, 1e-5f);
    EXPECT_NEAR(out[43], 0.16667f, 1e-5f);
    EXPECT_NEAR(out[44], 0.0f, 1e-6f);
    // The release is not snapped to 0. Whatever rounding leaves after the third step is held, so
    // later samples are compared with out[44] and not with 0.
    for (size_t i = 45; i < out.size(); ++i)
        EXPECT_EQ(out[i], out[44]) << i;
}

TEST(Adsr, GateOfExactlyPointOneAlternatesAttackAndRelease)
{
    ModuleBench b(create_adsr(shortEnvelope));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    // A level of 0.1 counts as high to an envelope in release and as low to one in attack, so the
    // stage flips on every sample. The output stays at 0, because a sample that changes the stage
    // does not move the level.
    for (float sample : envelope_play(b, std::vector<float>(4, 0.1f), 0))
        EXPECT_EQ(sample, 0.0f);
    const std::vector<std::pair<int, int>> expected = {{14, 0}, {11, 1}, {11, 0}, {14, 1},
                                                       {14, 0}, {11, 1}, {11, 0}, {14, 1}};
    EXPECT_EQ(envelope_reports(listener), expected);
}

TEST(Adsr, PerSampleTicksBehaveAsBlocksOfOneInBothShapes)
{
    std::vector<float> gate = gate_pulse(3, 50, 40);
    const std::vector<float> more = gate_pulse(0, 5, 30); // a retrigger during the release
    gate.insert(gate.end(), more.begin(), more.end());
    // These samples sit on and around the 0.1 threshold, where a difference between the two ways
    // of rendering would show.
    gate.insert(gate.end(), {0.1f, 0.1f, 0.05f, 0.1f, 1.0f});
    for (int linear : {0, 1})
    {
        std::vector<std::vector<float>> outs;
        std::vector<std::vector<std::pair<int, int>>> reported;
        // Size 0 ticks sample by sample. All 133 samples fit into one block of 512, while blocks
        // of 7 put boundaries in the middle of stages.
        for (int block : {0, 512, 7})
        {
            ModuleBench b(create_adsr(shortEnvelope));
            RecordingListener listener;
            attach_listener(b.m, &listener);
            b.set(5, MESSAGE_MIDI_INT, linear);
            outs.push_back(envelope_play(b, gate, block));
            reported.push_back(envelope_reports(listener));
        }
        // The audio must be identical however it is cut up. The reports are allowed to differ, as
        // the last check shows.
        EXPECT_EQ(outs[0], outs[1]) << linear;
        EXPECT_EQ(outs[0], outs[2]) << linear;
        // A whole block reports only the stage it ends in.
        EXPECT_LT(reported[1].size(), reported[0].size()) << linear;
    }
}

TEST(Adsr, ReportsOnlyWhileSavedWithTheReportedStageFollowingEitherWay)
{
    ModuleBench b(create_adsr(shortEnvelope));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    envelope_play(b, gate_pulse(2, 3));  // ends in the attack
    envelope_play(b, gate_pulse(0, 15)); // in the decay
    // While the module is not saved it sends no reports, so the change from 12 to 13 goes
    // unannounced.
    module_set_saved(b.m, 0);
    envelope_play(b, gate_pulse(0, 30)); // into the sustain, unreported
    module_set_saved(b.m, 1);
    envelope_play(b, gate_pulse(2, 0)); // released
    // The release switches off 13, though 13 was never announced as on: the stage last reported
    // follows the envelope even while reports are held back.
    const std::vector<std::pair<int, int>> expected = {{14, 0}, {11, 1}, {11, 0},
                                                       {12, 1}, {13, 0}, {14, 1}};
    EXPECT_EQ(envelope_reports(listener), expected);

    listener.messages.clear();
    envelope_play(b, gate_pulse(0, 4)); // attacking again
    b.m->reset(b.m);
    const std::vector<float> after = envelope_play(b, gate_pulse(3, 0));
    EXPECT_EQ(after, std::vector<float>(3, 0.0f));
    // An empty block must not bring out a late report of the reset either.
    b.process(0);
    const std::vector<std::pair<int, int>> attack_only = {{14, 0}, {11, 1}};
    EXPECT_EQ(envelope_reports(listener),
              attack_only); // the reset and the rest after it report nothing
}

TEST(Adsr, ShapeSwitchJumpsToTheOtherShapesOwnValue)
{
    // A release of 1000 samples has barely begun after 20, so there is a clear level left to
    // compare when the shape changes.
    ModuleBench b(create_adsr("1000 64 0.01 0.02 0.5 1 env"));
    const std::vector<float> held = envelope_play(b, gate_pulse(1, 60, 20)); // releasing slowly
    b.set(5, MESSAGE_MIDI_INT, 1);
    // The two shapes keep separate levels. The linear one has not run yet and is still at 0, while
    // the exponential one keeps its level until the shape is switched back.
    EXPECT_EQ(envelope_play(b, gate_pulse(5, 0)), std::vector<float>(5, 0.0f)); // never used
    b.set(5, MESSAGE_MIDI_INT, 0);
    const std::vector<float> again = envelope_play(b, gate_pulse(1, 0));
    EXPECT_LT(again[0], held.back());
    EXPECT_GT(again[0], 0.95f * held.back()); // one more step of the exponential release
}

TEST(Adsr, StateTextRoundTripsTimesSustainAndShape)
{
    ModuleBench b(create_adsr("1000 64 0.25 0.5 0.75 2 env"));
    b.set(5, MESSAGE_MIDI_INT, 1);
    const std::string text = envelope_save(b.m);
    EXPECT_EQ(text, "   attack     0.25\n"
                    "   decay      0.5\n"
                    "   sustain    0.75\n"
                    "   release    2\n"
                    "   linear     1\n");
    // All times and the sustain start at 0, so the values compared below can only come from the
    // loaded text.
    ModuleBench copy(create_adsr("1000 64 0 0 0 0 env2"));
    RecordingListener listener;
    attach_listener(copy.m, &listener);
    envelope_load(copy.m, text + "}\n");
    EXPECT_EQ(envelope_save(copy.m), text);
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(envelope_answer_of(copy, 5), 1);

    // Loading into a module that is not saved announces nothing.
    module_set_saved(copy.m, 0);
    listener.messages.clear();
    envelope_load(copy.m, text + "}\n");
    EXPECT_TRUE(listener.messages.empty());
}

TEST(Adsr, LoadedLinearFlagMakesTickAndProcessLinear)
{
    for (int block : {0, 512})
    {
        ModuleBench b(create_adsr(shortEnvelope));
        // The flag comes in through the state text here and not through message 5. Ticks (block 0)
        // and whole blocks must both follow it.
        envelope_load(b.m, " linear 1 }");
        const std::vector<float> out = envelope_play(b, gate_pulse(1, 4), block);
        EXPECT_NEAR(out[2], 0.1f, 1e-6f) << block; // a straight rise of 1/10 per sample
        EXPECT_NEAR(out[4], 0.3f, 1e-6f) << block;
    }
}

TEST(Adsr, NegativeOrNonFiniteTimesAreInstantSegmentsThatEnd)
{
    // Negative, infinite and NaN times all turn into 0 seconds, whether they come from the
    // creation text or from a load. An infinite attack is therefore instant, not endless, and it
    // is saved and answered as 0.
    const struct
    {
        const char *text;
        const char *state; // loaded after creation, or null
    } cases[] = {{"1000 64 -1 0.02 0.5 0.1 env", nullptr},
                 {"1000 64 inf 0.02 0.5 0.1 env", nullptr},
                 {"1000 64 nan 0.02 0.5 0.1 env", nullptr},
                 {shortEnvelope, " attack -2 }"},
                 {shortEnvelope, " attack inf }"}};
    for (const auto &c : cases)
        for (int linear : {0, 1})
        {
            ModuleBench b(create_adsr(c.text));
            ASSERT_NE(b.m, nullptr) << c.text;
            b.set(5, MESSAGE_MIDI_INT, linear);
            if (c.state != nullptr)
                envelope_load(b.m, c.state);
            // The 40 high samples leave room for the 20-step decay after the immediate peak, so
            // the last one has to be the sustain.
            const std::vector<float> out = envelope_play(b, gate_pulse(1, 40));
            EXPECT_EQ(out[1], 1.0f) << c.text << ' ' << linear;  // the peak at once
            EXPECT_EQ(out[40], 0.5f) << c.text << ' ' << linear; // decayed to the sustain
            EXPECT_NE(envelope_save(b.m).find("   attack     0\n"), std::string::npos);
            EXPECT_EQ(envelope_answer_of(b, 1), 0);
        }
}

TEST(Adsr, HugeTimeSaturatesItsSampleCount)
{
    for (int linear : {0, 1})
    {
        // 1e30 x 44100 is far beyond any int, and 3e38 x 44100 overflows a float to infinity.
        // Converting either to an int would be undefined, so the count has to be limited first.
        ModuleBench b(create_adsr("44100 64 1e30 0.02 0.5 3e38 env"));
        b.set(5, MESSAGE_MIDI_INT, linear);
        RecordingListener listener;
        attach_listener(b.m, &listener);
        const std::vector<float> out = envelope_play(b, gate_pulse(1, 2000));
        // With so many steps the level hardly leaves 0 in 2000 samples, but it must not turn
        // negative or NaN.
        for (float sample : out)
            ASSERT_TRUE(isfinite(sample) && sample >= 0.0f && sample < 1e-3f) << linear;
        EXPECT_EQ(listener.ids(), (std::vector<int>{14, 11})); // still in the attack
        // The square root of 1e30 times 32 is about 3.2e16, and the answer is held at 127.
        EXPECT_EQ(envelope_answer_of(b, 1), 127);
    }
}

TEST(Adsr, LevelsThatOverflowTheStepArithmeticStayFinite)
{
    // A float ends near 3.4e38, so a step taken from a sustain of 1e38 or -3e38 can overflow, and
    // an infinite one can yield NaN through infinity minus infinity.
    for (const char *text : {"1000 64 0.001 0.002 1e38 0.003 env", "1000 64 0 0.005 -3e38 0 env",
                             "1000 64 0.01 0.02 inf 0.1 env"})
        for (int linear : {0, 1})
        {
            ModuleBench b(create_adsr(text));
            b.set(5, MESSAGE_MIDI_INT, linear);
            // The long low part takes the envelope through the release as well, which starts from
            // the extreme sustain.
            const std::vector<float> out = envelope_play(b, gate_pulse(1, 30, 200));
            for (float sample : out)
                ASSERT_TRUE(isfinite(sample)) << text << ' ' << linear;
        }
}

TEST(Adsr, MalformedStateTextLoadsWhatItCanAndNeverOverruns)
{
    // Twice 127 characters makes both pieces end exactly at the limit, and the attack after them
    // must still be read.
    const std::string long_word(254, 'x'); // read as two words of 127 characters
    const struct
    {
        std::string text;
        const char *attack; // the saved attack line's value afterwards
    } cases[] = {
        {" " + long_word + " attack 0.25 }", "0.25"},
        {" attack 0.25 decay 0.5", "0.25"}, // no closing brace: the end of the text
        {" attack fast }", "0"},
        {" attack 1.5s }", "1.5"},
        {" speed 3 attack 0.25 }", "0.25"},
        {" Attack 0.25 }", "0.01"}, // names match exactly
        {" attack nan }", "0"},
        {" attack", "0.01"}, // a name without its value sets nothing
    };
    for (const auto &c : cases)
    {
        // A new module for each case starts from an attack of 0.01, so that value afterwards means
        // the text set nothing.
        ModuleBench b(create_adsr(shortEnvelope));
        envelope_load(b.m, c.text);
        EXPECT_NE(envelope_save(b.m).find(std::string("   attack     ") + c.attack + "\n"),
                  std::string::npos)
            << c.text << '\n'
            << envelope_save(b.m);
    }
}

TEST(Adsr, MalformedCreationTextsGiveNoModule)
{
    // In turn: an empty text, a missing name, a decay that is no number, and a rate that is no
    // number. A null text is refused in the same way below.
    for (const char *text : {"", "1000 64 0.01 0.02 0.5 0.1", "1000 64 0.01 x 0.5 0.1 env",
                             "fast 64 0.01 0.02 0.5 0.1 env"})
        EXPECT_EQ(create_adsr(text), nullptr) << text;
    EXPECT_EQ(create_adsr(nullptr), nullptr);
    ModuleBench b(create_adsr(shortEnvelope));
    EXPECT_STREQ(b.m->type_name, "adsr");
    EXPECT_STREQ(b.m->name, "env");
    EXPECT_EQ(b.m->num_inputs, 1);
    EXPECT_EQ(b.m->num_outputs, 1);
}
