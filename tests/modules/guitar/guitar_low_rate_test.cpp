// The three strings and the HT-3 body at rates below 20 kHz, where a 10 kHz loss corner lies
// beyond half the rate: such corners are held below it, so the loops stay stable and finite.
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_shell.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(GuitarLowRates, LossCornersHeldBelowHalfTheRateKeepTheOutputFinite)
{
    const struct
    {
        t_module *(*create)(const char *text);
        const char *arguments; // after the rate and buffer size
        float gamma, hardness; // guitar_string's loss corner and plectrum hardness, 0 default
    } types[] = {{create_guitar_string, "0 s", 0.0f, 0.0f},
                 {create_guitar_string, "0 s", 0.015f, 8000.0f},
                 {create_electric_guitar_string, "0 s", 0.0f, 0.0f},
                 {create_guitar_string_ht3, "0 s", 0.0f, 0.0f},
                 {create_guitar_soundboard_ht3, "body", 0.0f, 0.0f}};
    for (const auto &type : types)
        for (int rate : {8000, 11025, 16000})
        {
            const std::string text = std::to_string(rate) + " 512 " + type.arguments;
            ModuleBench b(type.create(text.c_str()));
            ASSERT_NE(b.m, nullptr) << text;
            if (type.gamma > 0.0f)
            {
                b.set(GS_GAMMA_S1, MESSAGE_VALUE, type.gamma);
                b.set(GS_GAMMA_S2, MESSAGE_VALUE, type.gamma);
                b.set(GS_PLECTRUM_SOFT_HARD, MESSAGE_VALUE, type.hardness);
                b.m->reset(b.m);
            }
            const ModuleBench::HeldInputRun run = b.run_with_inputs_held(0.5f, 20);
            EXPECT_EQ(run.first_non_finite_block, -1) << text << " Gamma " << type.gamma;
            EXPECT_LT(run.peak, 1000.0f) << text << " Gamma " << type.gamma;
        }
}
