// The bowed shapes and the bowed mode bank they return: the friction force at the bow, a bank left
// at rest without bow, the bowed membrane's points, messages with their readings, the nine state
// lines and the texts the creators refuse.
#include "modules/modal/creators.h"
#include "modules/modal/shape_points.h"
#include "tests/modules/modal/tone_power.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
enum
{
    AMPLITUDE = 1,
    DAMPING = 3,
    DAMP_FREQ = 4,
    MODULATION = 6,
    FORCE = 7,
    VELOCITY = 8,
    NOISE = 9,
    AMP_FREQ = 10,
    FREQ_DEV = 32
};

const char *const string_text = "44100 512 1 261.62 10 0 11 0.2 0.2 s";

// Blocks of output with the bow velocity input at v and the force input at u (the pitch at 0).
std::vector<float> bow(ModuleBench &t, float v, float u, int blocks)
{
    t.input(1, std::vector<float>(512, v));
    t.input(2, std::vector<float>(512, u));
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        t.process(512);
        out.insert(out.end(), t.out[0].begin(), t.out[0].end());
    }
    return out;
}
} // namespace

TEST(BowedShapes, EachMakesABowedBankAndRefusesTextsItCannotBuildFrom)
{
    const struct
    {
        t_module *(*create)(const char *);
        const char *text;
        bool made;
    } cases[] = {
        {create_bowed_beam, "44100 512 1.2 261.62 10 25 0.3 0.3 b", true},
        {create_bowed_marimba, "44100 512 1 261.62 10 11 0.3 0.3 m", true},
        {create_bowed_string, "44100 512 1 261.62 10 0.01 20 0.3 0.3 s", true},
        {create_bowed_plate, "44100 512 1 1 261.62 10 25 0.3 0.2 0.4 0.5 p", true},
        {create_bowed_membrane, "44100 512 1 2 261.62 10 25 0.2 1.0 0.4 0.5 d", true},
        {create_bowed_beam, "44100 512 1.2 261.62 10 25 0.3", false},
        {create_bowed_marimba, "44100 512 1 -1 10 11 0.3 0.3 m", false},
        {create_bowed_string, "0 512 1 261.62 10 0 20 0.3 0.3 s", false},
        {create_bowed_plate, "44100 512 1 0 261.62 10 25 0.3 0.2 0.4 0.5 p", false},
        {create_bowed_membrane, "44100 512 1 1 nan 10 25 0.3 0.2 0.4 0.5 d", false},
        {create_bowed_string, nullptr, false},
    };
    for (const auto &c : cases)
    {
        ModuleBench t(c.create(c.text));
        ASSERT_EQ(t.m != nullptr, c.made) << (c.text ? c.text : "null");
        if (!c.made)
            continue;
        EXPECT_STREQ(t.m->type_name, "bowed_multi_mode");
        EXPECT_EQ(t.m->num_inputs, 3);
        EXPECT_EQ(t.m->num_outputs, 1);
        t.set(DAMP_FREQ, MESSAGE_MIDI_INT, 32);
        t.set(FORCE, MESSAGE_MIDI_INT, 32);
        t.set(VELOCITY, MESSAGE_MIDI_INT, 90);
        const std::vector<float> out = bow(t, 1.0f, 1.0f, 20);
        bool finite = true;
        for (float v : out)
            finite = finite && isfinite(v);
        EXPECT_TRUE(finite) << c.text;
        EXPECT_GT(peak(out, 5120), 1e-5f) << c.text; // still sounding while bowed
    }
}

TEST(BowedMultiMode, WithoutForceVelocityAndNoiseTheModesStayAtRest)
{
    ModuleBench t(create_bowed_string(string_text));
    t.set(DAMP_FREQ, MESSAGE_MIDI_INT, 32); // coefficients, so a drive would be heard
    EXPECT_LT(peak(bow(t, 1.0f, 1.0f, 4)), 1e-15f);
}

TEST(BowedMultiMode, TheFrictionForceFollowsTheHyperbolicCurve)
{
    // The first sample's output is the force times the summed input gains. Force message 8 gives
    // k_f = 3; velocity message 18 a scale of 0.1. Bow velocity 0.04 with k_f u = 1 gives
    // 0.04 / (0.0016 + 0.0016) = 12.5; velocity 1 with k_f u = 1.0016 gives 1.
    const struct
    {
        float velocity_input, force_input;
    } drives[] = {{0.4f, 1.0f / 3.0f}, {10.0f, 1.0016f / 3.0f}};
    float first[2];
    for (int k = 0; k < 2; ++k)
    {
        ModuleBench t(create_bowed_string(string_text));
        t.set(DAMPING, MESSAGE_MIDI_INT, 40);
        t.set(FORCE, MESSAGE_MIDI_INT, 8);
        t.set(VELOCITY, MESSAGE_MIDI_INT, 18);
        first[k] = bow(t, drives[k].velocity_input, drives[k].force_input, 1)[0];
    }
    ASSERT_GT(fabsf(first[1]), 1e-9f);
    EXPECT_NEAR(first[0] / first[1], 12.5f, 1e-3f);
}

TEST(BowedMultiMode, AStillBowPressedOnARingingBankDampsIt)
{
    float after[2];
    for (int pressed = 0; pressed < 2; ++pressed)
    {
        ModuleBench t(create_bowed_string(string_text));
        t.set(FORCE, MESSAGE_MIDI_INT, 32);
        t.set(VELOCITY, MESSAGE_MIDI_INT, 90);
        t.set(DAMPING, MESSAGE_MIDI_INT, 100); // a long free decay
        bow(t, 1.0f, 1.0f, 10);
        after[pressed] = peak(bow(t, 0.0f, pressed ? 1.0f : 0.0f, 4), 1024);
    }
    EXPECT_GT(after[0], 1e-4f);
    EXPECT_LT(after[1], 0.1f * after[0]);
}

TEST(BowedMultiMode, MessagesAndTheirReadings)
{
    ModuleBench t(create_bowed_string(string_text));
    EXPECT_EQ(answer(t, AMPLITUDE), 90);
    EXPECT_EQ(answer(t, MODULATION), 64);
    const struct
    {
        int id, value;
    } cases[] = {{AMPLITUDE, 45}, {DAMPING, 40}, {DAMP_FREQ, 20}, {MODULATION, 127}, {FORCE, 32},
                 {VELOCITY, 90},  {NOISE, 7},    {AMP_FREQ, 64},  {FREQ_DEV, 64}};
    for (const auto &c : cases)
    {
        EXPECT_EQ(t.set(c.id, MESSAGE_MIDI_INT, (float)c.value), 0);
        const auto reply = t.get(c.id);
        EXPECT_EQ(reply.first, 0) << c.id;
        EXPECT_EQ(reply.second.value.i, c.value) << c.id;
    }
    t.set(FORCE, MESSAGE_MIDI_FLOAT, NAN); // ignored
    EXPECT_EQ(answer(t, FORCE), 32);
    EXPECT_EQ(t.get(2).first, 1);
    EXPECT_EQ(t.get(2).second.value.i, 0);
}

TEST(BowedMultiMode, NineStateLinesRoundTripAndBadLoadedValuesAreIgnored)
{
    ModuleBench t(create_bowed_string(string_text));
    t.set(FORCE, MESSAGE_MIDI_INT, 32);
    t.set(VELOCITY, MESSAGE_MIDI_INT, 90);
    t.set(AMP_FREQ, MESSAGE_MIDI_INT, 96);
    load_text(t.m, "damping -3 noise inf amplitude nan");
    const std::string text = saved_text(t.m);
    const char *const keys[] = {" damping      ",      " damp_freq    0\n",   " amp_freq     0.5\n",
                                " amplitude    1\n",   " modulation   1\n",   " freq_dev     0.2\n",
                                " force        150\n", " velocity     0.5\n", " noise        0\n"};
    size_t at = 0;
    for (const char *key : keys)
    {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << "\n" << text;
        at = found + 1;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);

    ModuleBench copy(create_bowed_string(string_text));
    RecordingListener listener;
    attach_listener(copy.m, &listener);
    std::string pairs = text;
    std::replace(pairs.begin(), pairs.end(), '\n', ' ');
    load_text(copy.m, pairs);
    EXPECT_EQ(saved_text(copy.m), text);
    EXPECT_EQ(listener.ids(), (std::vector<int>{DAMPING, DAMP_FREQ, AMP_FREQ, AMPLITUDE, MODULATION,
                                                FORCE, VELOCITY, NOISE}));
}
// The random friction grows with the velocity difference, so a strong enough force makes the loop
// grow to infinity; the bank then starts again from rest instead of staying NaN.
TEST(BowedMultiMode, AForceTheNoisyFrictionCannotHoldNeverLeavesTheBankNaN)
{
    ModuleBench t(create_bowed_string(string_text));
    t.set(DAMP_FREQ, MESSAGE_MIDI_INT, 32);
    t.set(FORCE, MESSAGE_MIDI_INT, 127);
    t.set(VELOCITY, MESSAGE_MIDI_INT, 127);
    t.set(NOISE, MESSAGE_MIDI_INT, 127);
    for (float v : bow(t, 1.0f, 1000.0f, 100))
        ASSERT_TRUE(isfinite(v));
    const std::vector<float> after = bow(t, 1.0f, 1.0f, 20);
    for (float v : after)
        ASSERT_TRUE(isfinite(v));
    EXPECT_GT(peak(after, 5120), 1e-4f);
}
