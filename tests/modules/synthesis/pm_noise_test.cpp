/*
 * Runs a pm_noise module block by block and compares its output with filtered_noise, which repeats
 * the filter arithmetic outside the module. Both draw from the one global rand() sequence, so each
 * comparison seeds just before process and the reference seeds again with the same number. The
 * filter state carries over between blocks, and tests that do not start from zero hand the last
 * output sample to the reference.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdlib.h>
#include <vector>

namespace
{
const int onOff = 65535, cutoff = 2;

// The Part's one-pole over noise: s = c w + (1 - c) s, after srand(seed).
std::vector<float> filtered_noise(unsigned seed, float c, float state, int n)
{
    srand(seed);
    std::vector<float> samples;
    for (int i = 0; i < n; ++i)
    {
        // The mask keeps 15 bits whatever RAND_MAX is, so w runs from 0.9 at a draw of 0 down to
        // about -0.9 at 32767.
        const float w = 0.9f - (float)(rand() & 32767) * 5.4933316e-05f;
        // With c at 1 the old state is multiplied by exactly 0 and s equals w, which is what lets
        // the first test compare with ASSERT_EQ.
        state = w * c - state * (c - 1.0f);
        samples.push_back(state);
    }
    return samples;
}
} // namespace

TEST(PmNoise, SilentUntilSwitchedOnThenRawNoiseAtTheDefaultCutoff)
{
    ModuleBench t(create_pm_noise("44100 512 pn"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "pm_noise");
    t.process(512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(t.out[0][(size_t)i], 0.0f) << i;

    t.set(onOff, MESSAGE_MIDI_INT, 1.0f);
    srand(5);
    t.process(512);
    const std::vector<float> raw = filtered_noise(5, 1.0f, 0.0f, 512);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ(t.out[0][(size_t)i], raw[(size_t)i]) << "c is 1 above rate / 2 pi: " << i;
        ASSERT_LE(t.out[0][(size_t)i], 0.9f);
        ASSERT_GE(t.out[0][(size_t)i], -0.9f);
    }
}

TEST(PmNoise, CutoffSetsTheOnePoleAndSwitchingOffKeepsItsState)
{
    ModuleBench t(create_pm_noise("44100 512 pn"));
    t.set(onOff, MESSAGE_MIDI_INT, 1.0f);
    t.set(cutoff, MESSAGE_VALUE, 300.0f);
    t.m->reset(t.m); // the cutoff ramp lands at once
    const float c = 300.0f * 6.2831855f / 44100.0f;
    srand(8);
    t.process(300);
    // One run of 600 samples serves both halves: 0 to 299 for the first block, 300 to 599 for the
    // block after switching back on. c is about 0.0427 here.
    const std::vector<float> expected = filtered_noise(8, c, 0.0f, 600);
    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ(t.out[0][(size_t)i], expected[(size_t)i]) << i;

    t.set(onOff, MESSAGE_MIDI_INT, 0.0f);
    t.process(64);
    EXPECT_EQ(t.out[0][0], 0.0f);
    EXPECT_EQ(t.out[0][63], 0.0f);
    t.set(onOff, MESSAGE_MIDI_INT, 1.0f);
    // The reference has moved the shared generator on by 600 draws, so the sequence is seeded
    // again and wound forward to draw 300.
    srand(8);
    for (int i = 0; i < 300; ++i)
        rand(); // the draws of the first block
    t.process(300);
    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ(t.out[0][(size_t)i], expected[(size_t)(300 + i)])
            << "the filter carries on from where it stood: " << i;
}

TEST(PmNoise, ACutoffLoadedFromStateTextAppliesAtTheNextSample)
{
    ModuleBench t(create_pm_noise("44100 512 pn"));
    t.set(onOff, MESSAGE_MIDI_INT, 1.0f);
    t.process(50); // midway between two coefficient updates
    std::istringstream state(" cutoff 200\n}\n");
    t.m->load_state(t.m, state);
    // Read before the next process call overwrites the buffer; it is the filter state the
    // reference must start from.
    const float last = t.out[0][49];
    srand(2);
    t.process(100);
    const std::vector<float> expected =
        filtered_noise(2, 200.0f * 6.2831855f / 44100.0f, last, 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(t.out[0][(size_t)i], expected[(size_t)i]) << i;

    std::ostringstream saved;
    t.m->save_state(t.m, saved, "");
    EXPECT_NE(saved.str().find("cutoff 200\n"), std::string::npos) << saved.str();
    EXPECT_NE(saved.str().find("on_off 1\n"), std::string::npos) << saved.str();
}

TEST(PmNoise, AutoModulatorMovesTheCutoffInOctaves)
{
    ModuleBench t(create_pm_noise("44100 512 pn"));
    t.set(onOff, MESSAGE_MIDI_INT, 1.0f);
    t.set(cutoff, MESSAGE_VALUE, 100.0f);
    t.set(cutoff + 2743, MESSAGE_VALUE, 2.0f); // +2 octaves, ramped over 40 updates
    t.m->reset(t.m);
    for (int block = 0; block < 9; ++block) // 4608 samples: past 41 updates of 101
        t.process(512);
    const float last = t.out[0][511];
    srand(4);
    t.process(50);
    // Two octaves up from 100 is 100 x 2^2 = 400, so c is about 0.057.
    const std::vector<float> expected = filtered_noise(4, 400.0f * 6.2831855f / 44100.0f, last, 50);
    for (int i = 0; i < 50; ++i)
        ASSERT_NEAR(t.out[0][(size_t)i], expected[(size_t)i], 1e-5f) << i;
}
