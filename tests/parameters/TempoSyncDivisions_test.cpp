/*
 * Tests the mapping from a controller value of 0 to 127 to one of 24 tempo ratios and back, and
 * the search for the ratio nearest to a given one.
 */
#include "parameters/TempoSyncDivisions.h"

#include <gtest/gtest.h>

#include <math.h>

TEST(TempoSyncDivisions, ControllerSlicesAndNearestRatio)
{
    EXPECT_EQ(qel::tempoDivisionRatios[0], 1.0f / 12.0f);
    EXPECT_EQ(qel::tempoDivisionRatios[2], 0.1875f);
    EXPECT_EQ(qel::tempoDivisionRatios[10], 1.0f);
    EXPECT_EQ(qel::tempoDivisionRatios[18], 16.0f / 3.0f);
    EXPECT_EQ(qel::tempoDivisionRatios[23], 24.0f);

    struct FromMidi
    {
        float x;
        int index;
    };
    // Each index covers 127 / 24, about 5.29, so 5.3 is already index 1. 127 would come out as 24
    // and is held at 23.
    for (const FromMidi &c : {FromMidi{0, 0}, FromMidi{5.29f, 0}, FromMidi{5.3f, 1},
                              FromMidi{63.5f, 12}, FromMidi{126, 23}, FromMidi{127, 23},
                              FromMidi{-40, 0}, FromMidi{1e9f, 23}, FromMidi{NAN, 0}})
        EXPECT_EQ(qel::tempoDivisionFromMidi(c.x), c.index) << c.x;

    EXPECT_NEAR(qel::tempoDivisionToMidi(0), 2.6458f, 1e-4f);
    EXPECT_NEAR(qel::tempoDivisionToMidi(23), 124.354f, 1e-3f);
    for (int i = 0; i < TEMPO_SYNC_DIVISION_COUNT; ++i)
        EXPECT_EQ(qel::tempoDivisionFromMidi(qel::tempoDivisionToMidi(i)), i);

    struct Nearest
    {
        float ratio;
        int index;
    };
    // 7.0 gives 17 although 5.0 gives 18, so the ratios do not rise steadily with the index and
    // the search must go by distance.
    for (const Nearest &c :
         {Nearest{0.1f, 0}, Nearest{0.2f, 2}, Nearest{5.0f, 18}, Nearest{0.75f, 8},
          Nearest{100.0f, 23}, Nearest{-1.0f, 0}, Nearest{7.0f, 17}, Nearest{NAN, 0}})
        EXPECT_EQ(qel::nearestTempoDivision(c.ratio), c.index) << c.ratio;
}
