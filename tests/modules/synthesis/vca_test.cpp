#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

TEST(Vca, MultipliesItsInputsPerBlockWithTheOffsetAndPerTickWithout)
{
    ModuleBench t(create_vca("44100 512 amp"));
    ASSERT_NE(t.m, nullptr);
    EXPECT_STREQ(t.m->type_name, "vca");
    ASSERT_EQ(t.m->num_inputs, 2);
    const struct
    {
        float signal, gain, block, tick;
    } cases[] = {
        {0.5f, 0.5f, 0.25f + 1e-22f, 0.25f},
        {0.0f, 3.0f, 1e-22f, 0.0f},
        {-2.0f, 0.75f, -1.5f, -1.5f},
    };
    for (const auto &c : cases)
    {
        t.input(1, std::vector<float>(512, c.signal));
        t.input(2, std::vector<float>(512, c.gain));
        t.process(512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(t.out[0][(size_t)i], c.block) << c.signal << " x " << c.gain << " at " << i;
        t.m->tick(t.m);
        EXPECT_EQ(t.out[0][0], c.tick) << c.signal << " x " << c.gain;
    }
}

// The graph may hand the output the buffer of an input.
TEST(Vca, OutputSharingAnInputBufferTakesEachSampleFromItsOwnIndex)
{
    for (int shared = 1; shared <= 2; ++shared)
    {
        ModuleBench t(create_vca("44100 512 amp"));
        std::vector<float> signal(512), gain(512);
        for (int i = 0; i < 512; ++i)
        {
            signal[(size_t)i] = 0.5f + (float)i;
            gain[(size_t)i] = 0.5f - 0.001f * (float)i;
        }
        t.input(1, signal);
        t.input(2, gain);
        t.m->signals[2 * 2] = t.in[(size_t)(shared - 1)].data();
        t.process(512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(t.in[(size_t)(shared - 1)][(size_t)i],
                      signal[(size_t)i] * gain[(size_t)i] + 1e-22f)
                << "input " << shared << " sample " << i;
    }
}

TEST(Vca, StateBlockIsReadPastWithoutEffect)
{
    ModuleBench t(create_vca("44100 512 amp"));
    std::ostringstream saved;
    EXPECT_EQ(t.m->save_state(t.m, saved, "  "), 0);
    EXPECT_EQ(saved.str(), "");
    std::istringstream in(" gain 3\n level 0.5\n}\nnext 1\n");
    EXPECT_EQ(t.m->load_state(t.m, in), 0);
    std::string after;
    in >> after;
    EXPECT_EQ(after, "next") << "the block ends at its brace";
    t.input(1, std::vector<float>(512, 0.5f));
    t.input(2, std::vector<float>(512, 0.5f));
    t.process(4);
    EXPECT_EQ(t.out[0][3], 0.25f + 1e-22f);
}
