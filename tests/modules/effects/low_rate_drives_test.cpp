// The distortion and the two guitar amplifiers at sample rates where some of their filter corners
// lie at or beyond half the rate: the corners are held below it, so every section stays stable
// and the output finite.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/creators.h"
#include "modules/guitar/GuitarAmplifierKp5Module.h"
#include "modules/guitar/GuitarAmplifierModule.h"
#include "tests/modules/effects/eq_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(LowRateDrives, CornersHeldBelowHalfTheRateKeepTheOutputFinite)
{
    const struct
    {
        t_module *(*create)(const char *text);
        const char *state; // loaded after creation; empty: the defaults
    } rows[] = {
        {create_distortion, ""},
        {create_distortion, "distortion_type 4"}, // its post-shelf lies at 4,110 Hz
        {create_distortion, "tone 2"},            // the low-cut tone section
        {create_tindel_vosk_distortion, ""},
        {create_standard_module<GuitarAmplifierModule>, ""},
        {create_standard_module<GuitarAmplifierModule>, "Channel 1"},
        {create_standard_module<GuitarAmplifierKp5Module>, ""},
        {create_standard_module<GuitarAmplifierKp5Module>, "Channel 2"},
    };
    for (const auto &row : rows)
        for (int rate : {4000, 8000, 11025})
        {
            const std::string text = std::to_string(rate) + " 512 drive";
            const std::string where = text + " [" + row.state + "]";
            ModuleBench b(row.create(text.c_str()));
            ASSERT_NE(b.m, nullptr) << where;
            if (row.state[0] != '\0')
                load_state(b.m, row.state);
            const ModuleBench::HeldInputRun run = b.run_with_inputs_held(0.5f, 20);
            EXPECT_EQ(run.first_non_finite_block, -1) << where;
            EXPECT_LT(run.peak, 100.0f) << where;
        }
}
