// Toggle flip-flop: flips on rising edges of its first input, reset by rising edges of its second.
#include "modules/control/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <vector>

// Runs each table row through block processing and through single ticks, which have to agree
// sample by sample.
TEST(Toggle, FlipsOnRisingEdgesAndResetsOnTheResetEdge)
{
    const struct
    {
        const char *what;
        // Each expected value is the output after that sample's inputs. In the fourth row, sample
        // 2 has both edges while the output is 1: the reset clears it first, then the trigger
        // flips it back to 1. The other order would end at 0.
        std::vector<float> trigger, reset, expected;
    } cases[] = {
        {"square wave: one flip per period, at the rising edge",
         {0, 1, 1, 0, 0, 1, 1, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 1, 1, 1, 1, 0, 0, 0, 1}},
        {"exactly 0.1 neither starts an edge nor re-arms",
         {0.1f, 1, 0.1f, 1, 0.05f, 1},
         {0, 0, 0, 0, 0, 0},
         {0, 1, 1, 1, 1, 0}},
        {"the reset edge clears; a held reset lets edges toggle again",
         {1, 0, 0, 1, 0, 1, 0},
         {0, 0, 1, 1, 1, 1, 1},
         {1, 1, 0, 1, 1, 0, 0}},
        {"a trigger edge on the reset edge sets the output",
         {1, 0, 1, 1},
         {0, 0, 1, 0},
         {1, 1, 1, 1}},
        {"the reset re-arms only below 0.1",
         {1, 0, 1, 0, 0, 0},
         {0, 1, 0.1f, 1, 0, 1},
         {1, 0, 1, 1, 1, 0}},
    };
    for (const auto &c : cases)
    {
        const int n = (int)c.expected.size();
        ModuleBench block(create_toggle("44100 512 t"));
        ASSERT_NE(block.m, nullptr);
        block.input(1, c.trigger);
        block.input(2, c.reset);
        block.process(n);
        // A second instance, because the first has already gone through the row and holds its
        // final state.
        ModuleBench tick(create_toggle("44100 512 t"));
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(block.out[0][(size_t)i], c.expected[(size_t)i]) << c.what << ", sample " << i;
            // A tick reads and writes index 0, so each sample is placed there in turn.
            tick.in[0][0] = c.trigger[(size_t)i];
            tick.in[1][0] = c.reset[(size_t)i];
            tick.m->tick(tick.m);
            EXPECT_EQ(tick.out[0][0], c.expected[(size_t)i]) << c.what << ", tick " << i;
        }
    }
}
