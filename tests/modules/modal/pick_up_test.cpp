// The pick-up: model 0's flux step through its high-pass, model 1's velocity form, the one-sample
// tick, the messages with their reports, the state lines, and the coil places and samples at which
// the flux would be infinite.
#include "modules/modal/creators.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
std::vector<float> step_block(float from, float to, int at = 0)
{
    std::vector<float> out(512, to);
    for (int i = 0; i < at; ++i)
        out[(size_t)i] = from;
    return out;
}
} // namespace

// a = 0, b = 1, both gains 1 at 44.1 kHz: a step to 0.5 changes the flux by -0.2 (1 / 1.25 - 1);
// the high-pass passes -0.2 times 0.99013, then falls by that factor every sample.
TEST(PickUp, AFluxStepPassesTheHighPassAndDecaysByItsCoefficient)
{
    ModuleBench t(create_pick_up("44100 512 0 1 1 1 pu"));
    t.input(1, step_block(0.0f, 0.5f, 10));
    t.process(512);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t.out[0][(size_t)i], 0.0f) << "at rest, sample " << i;
    const float coef = 1.0f / (439.6f / 44100.0f + 1.0f);
    EXPECT_NEAR(coef, 0.99013f, 1e-5f);
    EXPECT_NEAR(t.out[0][10], -0.19803f, 1e-5f);
    for (int i = 11; i < 40; ++i)
        EXPECT_FLOAT_EQ(t.out[0][(size_t)i] / t.out[0][(size_t)i - 1], coef) << i;

    // The tick gives the flux change itself, without the high-pass or any state.
    t.in[0][0] = 0.5f;
    t.m->tick(t.m);
    EXPECT_FLOAT_EQ(t.out[0][0], -0.2f);
}

TEST(PickUp, ModelOneFollowsTheVelocityAndGivesNothingForAConstant)
{
    ModuleBench t(create_pick_up("44100 512 0.5 1 1 1 pu"));
    t.set(20, MESSAGE_MIDI_INT, 1);
    EXPECT_EQ(answer(t, 20), 1);
    t.input(1, std::vector<float>(512, 0.25f));
    t.process(512);
    EXPECT_NE(t.out[0][0], 0.0f) << "the step from rest moves";
    for (int i = 1; i < 512; ++i)
        ASSERT_EQ(t.out[0][(size_t)i], 0.0f) << i;

    // The velocity form scales with the rate at once; model 0's corner stays the creation's.
    t.set(20, MESSAGE_MIDI_INT, 1); // clears the previous input
    t.process(1);
    const float at_44k = t.out[0][0];
    t.set(20, MESSAGE_MIDI_INT, 1);
    t.m->set_sample_rate(t.m, 88200);
    t.process(1);
    EXPECT_FLOAT_EQ(t.out[0][0], 2.0f * at_44k);

    ModuleBench zero(create_pick_up("44100 512 0 1 1 1 pu"));
    zero.set(20, MESSAGE_MIDI_INT, 1);
    zero.process(512);
    for (float v : zero.out[0])
        ASSERT_EQ(v, 0.0f) << "no input, a = 0: exactly 0";
}

TEST(PickUp, MessagesSetTheirValuesAndReportThemBack)
{
    ModuleBench t(create_pick_up("44100 512 0 1 1 1 pu"));
    EXPECT_EQ(answer(t, 1), 64) << "a = 0";
    EXPECT_EQ(answer(t, 2), 64) << "b = 1";
    EXPECT_EQ(answer(t, 9), 14) << "saturation 0.11";
    for (int id : {1, 2, 3, 7, 9})
        for (int v : {0, 1, 64, 100, 127})
        {
            t.set(id, MESSAGE_MIDI_INT, (float)v);
            EXPECT_EQ(answer(t, id), v) << "id " << id << " value " << v;
        }
    t.set(1, MESSAGE_MIDI_INT, 64);
    t.set(2, MESSAGE_MIDI_INT, 64);
    t.set(3, MESSAGE_MIDI_INT, 64);
    t.set(7, MESSAGE_MIDI_INT, 64);
    t.set(9, MESSAGE_MIDI_INT, 127);
    t.set(20, MESSAGE_MIDI_FLOAT, 0.5f);
    EXPECT_EQ(saved_text(t.m), " a           0\n"
                               " b           1\n"
                               " saturation  1\n"
                               " amp_in      0.125893\n" // -18 dB
                               " amp_out     2.81838\n"  // +9 dB
                               " model       1\n");
    t.set(1, MESSAGE_MIDI_FLOAT, NAN);
    t.set(3, MESSAGE_VALUE, 3.0f);
    EXPECT_EQ(answer(t, 1), 64) << "a float that is no number is ignored";
    EXPECT_EQ(answer(t, 3), 64) << "kind 7 is not read";
    const auto unknown = t.get(5);
    EXPECT_EQ(unknown.first, 1);
    EXPECT_EQ(unknown.second.value.i, 0);
}

// a = b = 0 would divide by zero in the flux at rest: such a creation text makes no module and
// such a state pair is ignored; other values that are no number are ignored too.
TEST(PickUp, ACoilPlacedWhereTheFluxAtRestIsInfiniteIsRefused)
{
    for (const char *text :
         {"44100 512 0 0 1 1 pu", "", "44100 512 0 1 1 pu", "0 512 0 1 1 1 pu",
          "-44100 512 0 1 1 1 pu", "44100 512 nan 1 1 1 pu", "44100 512 0 1 inf 1 pu"})
        EXPECT_EQ(create_pick_up(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(create_pick_up(nullptr), nullptr);

    const struct
    {
        const char *start, *pairs, *saved;
    } cases[] = {
        {"44100 512 0 1 1 1 pu", "b 0", " a           0\n b           1\n"},
        {"44100 512 1 0 1 1 pu", "a 0", " a           1\n b           0\n"},
        {"44100 512 0 1 1 1 pu", "a 0.5 b 0", " a           0.5\n b           0\n"},
        {"44100 512 0 1 1 1 pu", "a nan b inf", " a           0\n b           1\n"},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(create_pick_up(c.start));
        load_text(t.m, c.pairs);
        EXPECT_EQ(saved_text(t.m).substr(0, strlen(c.saved)), c.saved)
            << c.start << " | " << c.pairs;
        t.input(1, noise_block(1));
        t.process(512);
        for (float v : t.out[0])
            ASSERT_TRUE(isfinite(v)) << c.start << " | " << c.pairs;
    }
}

// With b = 0 an input that meets the coil (a + h = 0) makes the flux infinite: that sample gives 0
// and model 0's high-pass keeps no infinity or NaN, so the samples after it are finite again.
TEST(PickUp, AnInputThatMeetsTheCoilGivesZeroAndLeavesNoNaNBehind)
{
    for (int model : {0, 1})
    {
        ModuleBench t(create_pick_up("44100 512 1 0 1 1 pu"));
        t.set(20, MESSAGE_MIDI_INT, (float)model);
        std::vector<float> in(512, -0.5f);
        in[100] = -1.0f;
        t.input(1, in);
        t.process(512);
        EXPECT_EQ(t.out[0][100], 0.0f) << model;
        for (float v : t.out[0])
            ASSERT_TRUE(isfinite(v)) << model;
        EXPECT_NE(t.out[0][101], 0.0f) << model;
    }
    // An overflow in the velocity form gives 0 too.
    ModuleBench t(create_pick_up("44100 512 0 1 1 1 pu"));
    load_text(t.m, "model 1 amp_out 3e38");
    t.input(1, step_block(0.0f, 0.5f, 1));
    t.process(2);
    EXPECT_EQ(t.out[0][1], 0.0f);
}

TEST(PickUp, StateLoadsItsKeysAndReportsAfterwards)
{
    ModuleBench t(create_pick_up("44100 512 0 1 1 1 pu"));
    RecordingListener listener;
    attach_listener(t.m, &listener);
    load_text(t.m, "a 0.25 b 0.75 saturation 0.5 amp_in 2 amp_out 0.5 model 1 colour 3 srate 0");
    EXPECT_EQ(saved_text(t.m), " a           0.25\n"
                               " b           0.75\n"
                               " saturation  0.5\n"
                               " amp_in      2\n"
                               " amp_out     0.5\n"
                               " model       1\n");
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 7, 20}));
    EXPECT_EQ(listener.messages[0].value.i, 72); // 32 a + 64.4
    EXPECT_EQ(listener.messages[1].value.i, 96); // 192.4 - 128 b
}
