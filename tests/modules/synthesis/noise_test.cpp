/*
 * Checks that the noise module turns successive rand() draws into samples by a fixed formula and
 * has neither parameters nor saved state. The generator is shared by the whole process, so each
 * comparison seeds it, renders at once and compares with a list computed earlier from the same
 * seed. Any other draw between seeding and rendering would shift the samples.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{
// The Part's noise sample for each of the next n draws after srand(seed).
std::vector<float> noise_after(unsigned seed, int n)
{
    srand(seed);
    std::vector<float> samples;
    // The mask keeps 15 bits, so the result stays in range where RAND_MAX is larger: a draw of 0
    // gives 0.9 and 32767 gives 0.9 - 1.8 = -0.9.
    for (int i = 0; i < n; ++i)
        samples.push_back(0.9f - (float)(rand() & 32767) * 5.4933316e-05f);
    return samples;
}
} // namespace

TEST(Noise, SamplesFollowTheFifteenBitFormulaAtAnyRate)
{
    const std::vector<float> expected = noise_after(11, 512);
    for (const char *text : {"44100 512 n", "96000 64 n"})
    {
        ModuleBench t(create_noise(text));
        ASSERT_NE(t.m, nullptr);
        EXPECT_STREQ(t.m->type_name, "noise");
        ASSERT_EQ(t.m->num_inputs, 0);
        // Seeded after creation, so draws made while the module is built could not matter.
        srand(11);
        t.process(512);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ(t.out[0][(size_t)i], expected[(size_t)i]) << text << " sample " << i;
            ASSERT_LE(t.out[0][(size_t)i], 0.9f);
            ASSERT_GE(t.out[0][(size_t)i], -0.9f);
        }
        srand(11);
        t.m->tick(t.m);
        EXPECT_EQ(t.out[0][0], expected[0]) << "tick writes one sample";
    }
}

TEST(Noise, IgnoresMessagesAndItsStateBlockIsEmpty)
{
    ModuleBench t(create_noise("44100 512 n"));
    for (int id : {0, 1, 2, 65535})
    {
        EXPECT_EQ(t.set(id, MESSAGE_MIDI_INT, 127.0f), 0);
        EXPECT_EQ(t.get(id).first, 1) << "no parameter " << id;
    }
    srand(3);
    t.process(16);
    const std::vector<float> expected = noise_after(3, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t.out[0][(size_t)i], expected[(size_t)i]);

    std::ostringstream saved;
    EXPECT_EQ(t.m->save_state(t.m, saved, "  "), 0);
    EXPECT_EQ(saved.str(), "");
}

TEST(Noise, LoadingItsBlockReadsToTheClosingBraceSoLaterBlocksStillLoad)
{
    ModuleBench t(create_noise("44100 512 n"));
    // The stream starts inside the block, past its opening brace. Loading has to consume the
    // closing brace and nothing beyond it, or the next word read would not be "vcs".
    std::istringstream in(" stray 1\n}\nvcs v version 1\n");
    EXPECT_EQ(t.m->load_state(t.m, in), 0);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "vcs");
}
