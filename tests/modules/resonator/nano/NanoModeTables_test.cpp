/*
 * Checks the precomputed frequency ratios and shape tables of each mode kind against closed
 * formulas and known values. Ratios are relative to the lowest mode and ascend, and shapes are
 * stored mode after mode, with 73 positions on a line, a 15 by 15 grid, or 92 points along a
 * diameter. The circular table rests on the Bessel zeros, so those are tested before the table
 * that uses them.
 */
#include "modules/dsp/bessel.h"
#include "modules/resonator/nano/NanoModeTables.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
void expectRatiosStartWith(int kind, const std::vector<float> &expected, float tolerance)
{
    const NanoModeTable &table = nanoModeTable(kind);
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(table.ratios[k], expected[k], tolerance) << "kind " << kind << " entry " << k;
}
} // namespace

TEST(NanoModeTables, EveryKindStartsAtOneAndAscendsOverItsModes)
{
    for (int kind = 0; kind < NANO_MODE_KIND_COUNT; ++kind)
    {
        const NanoModeTable &table = nanoModeTable(kind);
        EXPECT_NEAR(table.ratios[0], 1.0f, 1e-6f) << kind;
        // Equal neighbours are allowed, because two different modes may share a frequency.
        for (int k = 1; k < NANO_MODE_COUNT; ++k)
            EXPECT_GE(table.ratios[k], table.ratios[k - 1]) << "kind " << kind << " entry " << k;
    }
}

TEST(NanoModeTables, HarmonicAndBarRatiosAndSineRows)
{
    const NanoModeTable &harmonic = nanoModeTable(kHarmonicModes);
    EXPECT_EQ(harmonic.ratios[70], 71.0f);
    expectRatiosStartWith(kBarModes, {1.0f, 2.7564f, 5.4044f, 8.9331f}, 1e-4f);
    expectRatiosStartWith(kTunedBarModes, {1.0f, 3.9604f, 10.669f, 19.171f, 27.005f}, 1e-3f);
    for (int kind : {kHarmonicModes, kBarModes, kTunedBarModes})
    {
        const NanoModeTable &table = nanoModeTable(kind);
        ASSERT_EQ(table.positions, 73);
        EXPECT_FALSE(table.twoDimensional);
        // Row k is sin(m (k + 1) pi / 72): zero at both ends, the first mode peaks mid-way.
        EXPECT_EQ(table.shapes[0], 0.0f);
        EXPECT_NEAR(table.shapes[36], 1.0f, 1e-6f);
        EXPECT_NEAR(table.shapes[72], 0.0f, 1e-6f);
        // Rows follow each other without gaps, so mode 2 at position 12 is at 2 * 73 + 12 = 158.
        EXPECT_NEAR(table.shapes[2 * 73 + 12], 1.0f, 1e-6f); // sin(36 pi / 72)
    }
}

TEST(NanoModeTables, RectangularKindsSortTheirIndexPairsAndThePlateSquaresThem)
{
    const NanoModeTable &membrane = nanoModeTable(kRectangularMembraneModes);
    const NanoModeTable &plate = nanoModeTable(kRectangularPlateModes);
    // The ratio of pair (i, j) is sqrt((i^2 + 1.69 j^2) / 2.69). Pair (2, 1) gives sqrt(5.69 /
    // 2.69) = 1.4544, and (3, 1) at 1.9935 sorts just before (2, 2) at 2.
    expectRatiosStartWith(kRectangularMembraneModes, {1.0f, 1.4544f, 1.6985f, 1.9935f, 2.0f},
                          1e-4f);
    EXPECT_EQ(membrane.positions, 15);
    EXPECT_TRUE(membrane.twoDimensional);
    for (int k = 0; k < NANO_MODE_COUNT; ++k)
        EXPECT_NEAR(plate.ratios[k], membrane.ratios[k] * membrane.ratios[k],
                    1e-4f * plate.ratios[k])
            << k;

    // Mode (i, j) holds sin(r j pi / 14) sin(c i pi / 14) at row r, column c: (2, 1) vanishes
    // along column 7 and peaks on row 7; (10, 5) is the 71st.
    const float *second = membrane.shapes + 1 * 225;
    EXPECT_NEAR(second[7 * 15 + 7], 0.0f, 1e-6f);
    // On row 7 the other factor is sin(pi / 2) = 1, which leaves sin(8 pi / 14). The constant is
    // pi / 14.
    EXPECT_NEAR(second[7 * 15 + 4], sinf(8.0f * 0.22439949f), 1e-6f);
    EXPECT_EQ(second[0 * 15 + 4], 0.0f);
    const float *last = membrane.shapes + 70 * 225;
    // Pair (10, 5) gives 10^2 + 1.69 * 5^2 = 142.25, and dividing by the 2.69 of pair (1, 1)
    // yields about 52.88. The plate uses this value without the square root.
    const float ratio = (100.0f + 6.5f * 6.5f) / 2.69f;
    EXPECT_NEAR(plate.ratios[70], ratio, 1e-4f);
    EXPECT_NEAR(last[1 * 15 + 1], sinf(5.0f * 0.22439949f) * sinf(10.0f * 0.22439949f), 1e-6f);
    // A tolerance of 0 demands that plate and membrane hold the same shape value, since the kinds
    // differ in their ratios.
    EXPECT_NEAR(plate.shapes[70 * 225 + 1 * 15 + 1], last[1 * 15 + 1], 0.0f);
}

TEST(NanoModeTables, CircularMembraneOrdersItsBesselZerosAndSamplesADiameter)
{
    EXPECT_NEAR(nanoBesselZero(0, 1), 2.4048f, 1e-4f);
    EXPECT_NEAR(nanoBesselZero(1, 1), 3.8317f, 1e-4f);
    EXPECT_NEAR(nanoBesselZero(2, 1), 5.1356f, 1e-4f);
    EXPECT_NEAR(nanoBesselZero(0, 20), 62.0485f, 1e-3f);
    for (int n = 0; n < 20; ++n)
        for (int s = 1; s <= 20; ++s)
        {
            EXPECT_NEAR(bessel_j(n, nanoBesselZero(n, s)), 0.0f, 1e-4f) << n << "," << s;
            if (s > 1)
            {
                // The first argument is the order and the second counts zeros from 1. Requiring a
                // gap above 1 catches two searches that settle on the same root.
                EXPECT_GT(nanoBesselZero(n, s), nanoBesselZero(n, s - 1) + 1.0f) << n << "," << s;
            }
        }

    const NanoModeTable &table = nanoModeTable(kCircularMembraneModes);
    EXPECT_EQ(table.positions, 92);
    struct Entry
    {
        int order;
        int zero;
        float ratio;
    };
    const Entry first[] = {{0, 1, 1.0f},    {1, 1, 1.5933f}, {2, 1, 2.1355f},
                           {0, 2, 2.2954f}, {3, 1, 2.6531f}, {1, 2, 2.9173f}};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_NEAR(table.ratios[k], first[k].ratio, 1e-4f) << k;
        // Multiplying by the first zero of order 0 undoes the normalisation: 1.5933 * 2.4048 is
        // 3.8317, the first zero of order 1.
        EXPECT_NEAR(table.ratios[k] * nanoBesselZero(0, 1),
                    nanoBesselZero(first[k].order, first[k].zero), 1e-5f)
            << k;
        const float *row = table.shapes + k * 92;
        EXPECT_NEAR(row[0], 0.0f, 1e-4f) << k;
        EXPECT_NEAR(row[91], 0.0f, 1e-4f) << k;
    }
    // Order 0 is even across the centre, order 1 odd.
    EXPECT_NEAR(table.shapes[10], table.shapes[81], 1e-5f);
    EXPECT_NEAR(table.shapes[92 + 10], -table.shapes[92 + 81], 1e-5f);
}
