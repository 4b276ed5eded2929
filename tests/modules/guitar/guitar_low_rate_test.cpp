// The HT-3 string and body at sample rates where their 10 kHz loss shelves lie beyond half the
// rate: the corners are held below it, so the loops stay stable and the outputs finite.
#include "modules/guitar/creators.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(GuitarLowRates, Ht3LossShelvesHeldBelowHalfTheRateKeepTheOutputFinite)
{
    const struct
    {
        t_module *(*create)(const char *text);
        const char *arguments; // after the rate and buffer size
    } types[] = {{create_guitar_string_ht3, "0 s"}, {create_guitar_soundboard_ht3, "body"}};
    for (const auto &type : types)
        for (int rate : {8000, 11025, 16000})
        {
            const std::string text = std::to_string(rate) + " 512 " + type.arguments;
            ModuleBench b(type.create(text.c_str()));
            ASSERT_NE(b.m, nullptr) << text;
            float peak = 0.0f;
            for (int block = 0; block < 20; ++block)
            {
                for (int k = 1; k <= b.m->num_inputs; ++k)
                    b.input(k, std::vector<float>(512, 0.5f));
                b.process(512);
                for (const std::vector<float> &out : b.out)
                    for (float v : out)
                    {
                        ASSERT_TRUE(std::isfinite(v)) << text << " block " << block;
                        peak = fmaxf(peak, fabsf(v));
                    }
            }
            EXPECT_LT(peak, 1000.0f) << text;
        }
}
