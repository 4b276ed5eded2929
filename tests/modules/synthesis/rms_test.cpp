/*
 * Drives the follower made by create_rms through a ModuleBench: feed input 1, process a block,
 * read out[0]. Each new sample enters with the weight 2 pi x cutoff / rate, and the expected
 * values follow from that weight: the speed of a step response, one tick worked by hand, and the
 * two ends where the weight is held to 1 or to 0.
 */
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

// After one time constant, 1 / (2 pi cutoff) seconds, the follower has covered 1 - 1/e of a step.
TEST(Rms, ANegativeConstantDrivesTheOutputTowardsItsSizeWithTheCutoffsTimeConstant)
{
    for (float cutoff : {1.0f, 10.0f, 100.0f})
    {
        ModuleBench t(create_rms(("44100 512 " + std::to_string(cutoff) + " r").c_str()));
        ASSERT_NE(t.m, nullptr);
        EXPECT_STREQ(t.m->type_name, "rms");
        t.input(1, std::vector<float>(512, -1.0f));
        const int tau = (int)lroundf(44100.0f / (6.2831855f * cutoff));
        std::vector<float> y;
        // Twenty time constants leave e^-20, about 2e-9, of the step, so what the last sample
        // still lacks is float rounding.
        while ((int)y.size() < 20 * tau)
        {
            t.process(512);
            y.insert(y.end(), t.out[0].begin(), t.out[0].end());
        }
        EXPECT_NEAR(y[(size_t)tau - 1], 1.0f - expf(-1.0f), 3e-3f) << cutoff;
        EXPECT_NEAR(y[(size_t)(2 * tau) - 1], 1.0f - expf(-2.0f), 3e-3f) << cutoff;
        EXPECT_NEAR(y.back(), 1.0f, 1e-3f) << cutoff; // float steps stall just below 1
        for (size_t i = 1; i < y.size(); ++i)
            ASSERT_GE(y[i], y[i - 1]) << "rises without overshoot, " << cutoff;
    }
}

TEST(Rms, TheTickTakesItsStateFromTheOutputSlot)
{
    ModuleBench t(create_rms("44100 512 100 r"));
    const float a = 6.2831855f * 100.0f / 44100.0f;
    t.input(1, std::vector<float>(512, 0.5f));
    t.out[0][0] = 0.25f;
    t.m->tick(t.m);
    // With a = 0.014248 this is 0.007124 + 0.246438 = 0.253562. The one-sample block below gives
    // 0.007124, because its own state is still 0.
    EXPECT_FLOAT_EQ(t.out[0][0], a * 0.5f + (1.0f - a) * 0.25f);
    t.process(1);
    EXPECT_FLOAT_EQ(t.out[0][0], a * 0.5f) << "the block form keeps its own state";
}

// From rate / pi up the weight passes 2 and the recurrence diverges (from rate / 2 pi it rings);
// held to 1, the follower outputs the rectified input.
TEST(Rms, ACutoffAtOrAboveRateOverPiIsHeldToPassingTheRectifiedInput)
{
    // The weights start just over 2 for 14037.5 and go up from there; 7100 gives 1.0116, in the
    // ringing span between 1 and 2.
    for (const char *text :
         {"44100 512 14037.5 r", "44100 512 22050 r", "44100 512 1e9 r", "44100 512 7100 r"})
    {
        ModuleBench t(create_rms(text));
        ASSERT_NE(t.m, nullptr);
        for (int block = 0; block < 4; ++block)
        {
            // The sizes alternate between 0.75 and 0.5, so a share of the previous output left in
            // the mix would show.
            for (int i = 0; i < 512; ++i)
                t.in[0][(size_t)i] = i % 2 == 0 ? -0.75f : 0.5f;
            t.process(512);
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(t.out[0][(size_t)i], fabsf(t.in[0][(size_t)i])) << text << " " << i;
        }
    }
    ModuleBench negative(create_rms("44100 512 -5 r"));
    negative.input(1, std::vector<float>(512, 1.0f));
    negative.process(512);
    EXPECT_EQ(negative.out[0][511], 0.0f) << "a negative cutoff holds the follower still";
}
