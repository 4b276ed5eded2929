/*
 * Checks the table of weights for reading between three neighbouring samples. The rows fit a
 * quadratic at t = 0.5 - row / 64 from the middle sample: row 0 gives newest t(t + 1) / 2 = 0.375
 * and middle 1 - t^2 = 0.75.
 */
#include "modules/dsp/three_point_weights.h"

#include <gtest/gtest.h>

TEST(ThreePointWeights, RowsFollowTheQuadraticAndSumToOne)
{
    const t_three_point_weights *rows = three_point_weights();
    const struct
    {
        int row;
        float newest, middle, oldest;
    } cases[] = {{0, 0.375f, 0.75f, -0.125f},
                 {32, 0.0f, 1.0f, 0.0f},
                 {63, -0.12487793f, 0.76538086f, 0.35949707f}};
    for (const auto &c : cases)
    {
        EXPECT_FLOAT_EQ(rows[c.row].newest, c.newest) << c.row;
        EXPECT_FLOAT_EQ(rows[c.row].middle, c.middle) << c.row;
        EXPECT_FLOAT_EQ(rows[c.row].oldest, c.oldest) << c.row;
    }
    // A sum above 1 would make a comb at full feedback grow without end.
    for (int k = 0; k < THREE_POINT_ROWS; ++k)
        EXPECT_NEAR(rows[k].newest + rows[k].middle + rows[k].oldest, 1.0f, 1e-6f) << k;
    // A second call must return the same table, not build another.
    EXPECT_EQ(three_point_weights(), rows);
}
