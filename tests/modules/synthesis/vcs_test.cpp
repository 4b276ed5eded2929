#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>

namespace
{
enum
{
    COARSE = 1,
    FINE = 2,
    RANGE = 3,
    PITCH_MOD1 = 5,
    PITCH_MOD2 = 6,
    FREQUENCY = 9,
    RANGE_READING = 10
};

float table_entry(int k)
{
    return sinf((float)(k & 4095) * 0.0015339808f);
}

int reading(ModuleBench &t, int id)
{
    return t.get(id).second.value.i;
}
} // namespace

// At a rate of 4096 Hz one hertz advances the table by one entry per sample.
TEST(Vcs, FreshOscillatorPlaysOneHertz)
{
    ModuleBench t(create_vcs("4096 512 v"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "vcs");
    ASSERT_EQ(t.m->num_inputs, 2);
    for (int block = 0; block < 9; ++block) // 4608 samples: once through the table and on
    {
        t.process(512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(t.out[0][(size_t)i], table_entry(block * 512 + i + 1)) << block * 512 + i;
    }
    EXPECT_EQ(reading(t, FREQUENCY), 1);
}

TEST(Vcs, MessagesAndTheirReadings)
{
    ModuleBench t(create_vcs("44100 512 v"));
    t.set(COARSE, MESSAGE_MIDI_INT, 64.0f);
    EXPECT_EQ(reading(t, FREQUENCY), 261);
    struct Case
    {
        int id;
        int value;
        int answer; // the inverse curves truncate: pitch_mod2 64 reads 63
    } roundTrips[] = {{COARSE, 0, 0},         {COARSE, 64, 64},   {COARSE, 127, 127},
                      {FINE, 0, 0},           {FINE, 30, 30},     {FINE, 64, 64},
                      {FINE, 100, 100},       {FINE, 127, 127},   {PITCH_MOD1, 32, 32},
                      {PITCH_MOD1, 127, 127}, {PITCH_MOD2, 0, 0}, {PITCH_MOD2, 64, 63},
                      {PITCH_MOD2, 127, 127}};
    for (const Case &c : roundTrips)
    {
        t.set(c.id, MESSAGE_MIDI_INT, (float)c.value);
        EXPECT_EQ(reading(t, c.id), c.answer) << "id " << c.id << " value " << c.value;
    }
    struct RangeCase
    {
        int midi;
        int multiplier; // id 10: int(range)
        int answer;     // id 3
    } ranges[] = {{0, 0, 2},   {4, 0, 2},      {5, 1, 7},     {9, 1, 7},
                  {10, 2, 12}, {125, 25, 127}, {127, 25, 127}};
    for (const RangeCase &c : ranges)
    {
        t.set(RANGE, MESSAGE_MIDI_FLOAT, (float)c.midi);
        EXPECT_EQ(reading(t, RANGE_READING), c.multiplier) << c.midi;
        EXPECT_EQ(reading(t, RANGE), c.answer) << c.midi;
    }
    EXPECT_EQ(t.get(4).first, 1);
    EXPECT_EQ(t.get(11).first, 1);
    EXPECT_EQ(t.set(7, MESSAGE_MIDI_INT, 50.0f), 0) << "ids above 6 are ignored";
}

// At 2^26 Hz a pitch of 14 advances one entry per sample.
TEST(Vcs, MessagesCapThePitchAtFourteenStateTextDoesNot)
{
    ModuleBench capped(create_vcs("67108864 512 v"));
    capped.set(COARSE, MESSAGE_MIDI_INT, 127.0f);
    capped.set(RANGE, MESSAGE_MIDI_INT, 127.0f);
    capped.process(4);
    EXPECT_EQ(capped.out[0][0], table_entry(1));
    EXPECT_EQ(capped.out[0][3], table_entry(4));

    std::ostringstream saved;
    capped.m->save_state(capped.m, saved, "");
    EXPECT_EQ(saved.str(), " coarse_tune  11.9999\n fine_tune    0\n range        25\n"
                           " pitch_mod1   0\n pitch_mod2   0\n");
    ModuleBench loaded(create_vcs("67108864 512 v"));
    std::istringstream in(saved.str() + "}\n");
    loaded.m->load_state(loaded.m, in);
    loaded.process(1);
    // 2^(12 + log2 25 - 14): 6.25 entries per sample.
    EXPECT_EQ(loaded.out[0][0], table_entry(6)) << "pitch above 14 kept from the state";
}

TEST(Vcs, StateTextRoundTripAndReports)
{
    ModuleBench a(create_vcs("44100 512 v"));
    a.set(COARSE, MESSAGE_MIDI_INT, 70.0f);
    a.set(FINE, MESSAGE_MIDI_INT, 90.0f);
    a.set(RANGE, MESSAGE_MIDI_INT, 0.0f);
    a.set(PITCH_MOD1, MESSAGE_MIDI_INT, 20.0f);
    a.set(PITCH_MOD2, MESSAGE_MIDI_INT, 40.0f);
    std::ostringstream first;
    a.m->save_state(a.m, first, "  ");

    ModuleBench b(create_vcs("44100 512 v"));
    RecordingListener listener;
    attach_listener(b.m, &listener);
    std::istringstream in(first.str() + "  unknown 5\n  range nan\n}\n");
    b.m->load_state(b.m, in);
    EXPECT_EQ(listener.ids(), (std::vector<int>{1, 2, 3, 5, 6, 9, 10}));
    std::ostringstream second;
    b.m->save_state(b.m, second, "  ");
    EXPECT_EQ(second.str(), first.str()) << "a value that is no number is skipped";
    for (int id : {COARSE, FINE, RANGE, PITCH_MOD1, PITCH_MOD2, FREQUENCY})
        EXPECT_NEAR(reading(b, id), reading(a, id), 1) << "six digits of state text: " << id;
}

// Input 2 at -1 with the full depth pulls the phase down by about 999 entries per sample.
TEST(Vcs, LargeNegativeModulationRunsThePhaseBackwardsThroughZero)
{
    ModuleBench t(create_vcs("4096 512 v"));
    t.set(PITCH_MOD2, MESSAGE_MIDI_INT, 127.0f);
    std::fill(t.in[1].begin(), t.in[1].end(), -1.0f);
    t.process(64);
    const double depth = pow(127.0 * 0.007874016, 2.0) * 1000.0; // Hz per unit
    for (int i = 0; i < 64; ++i)
    {
        const double phase = fmod(-(depth - 1.0) * (i + 1), 4096.0) + 4096.0;
        EXPECT_NEAR(t.out[0][(size_t)i], sin(phase * 2.0 * M_PI / 4096.0), 0.01) << i;
    }
}

TEST(Vcs, InfiniteOrNaNInputsRenderFiniteOutputAndReturn)
{
    ModuleBench t(create_vcs("44100 512 v"));
    t.set(PITCH_MOD1, MESSAGE_MIDI_INT, 64.0f);
    t.set(PITCH_MOD2, MESSAGE_MIDI_INT, 100.0f);
    const float bad[] = {INFINITY, -INFINITY, NAN, 1e30f, -1e30f};
    for (float v : bad)
        for (int port = 0; port < 2; ++port)
        {
            std::fill(t.in[0].begin(), t.in[0].end(), 0.0f);
            std::fill(t.in[1].begin(), t.in[1].end(), 0.0f);
            t.in[(size_t)port][0] = v;
            t.in[(size_t)port][300] = v;
            t.process(512);
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE(std::isfinite(t.out[0][(size_t)i])) << v << " port " << port;
        }
    std::fill(t.in[0].begin(), t.in[0].end(), 0.0f);
    std::fill(t.in[1].begin(), t.in[1].end(), 0.0f);
    t.set(COARSE, MESSAGE_MIDI_INT, 64.0f);
    t.process(512);
    EXPECT_NE(t.out[0][100], t.out[0][200]) << "plays on afterwards";
}
