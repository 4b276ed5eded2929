/*
 * Runs the circular membrane table function for several mode counts and checks what it writes and
 * how far it writes. A Table fills both buffers with a marker, calls the function once and keeps
 * the point count it reports, so an entry still at the marker shows where writing stopped. The
 * values are held against known ratios, against the symmetry of the shapes and against the
 * resonator engine's own table.
 */
#include "modules/dsp/bessel.h"
#include "modules/modal/circular_membrane_table.h"
#include "modules/resonator/nano/NanoModeTables.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
struct Table
{
    std::vector<double> ratios = std::vector<double>(162, -7.0); // -7 marks untouched entries
    std::vector<double> shapes = std::vector<double>(162 * 162, -7.0);
    int points = 0;

    explicit Table(int n)
    {
        qel_resonator_compute_circular_membrane_ratios(ratios.data(), shapes.data(), n, &points);
    }
};
} // namespace

TEST(CircularMembraneTable, FourModesOnTwentyFivePointsWithJ0AlongTheDiameterFirst)
{
    const Table t(4);
    EXPECT_EQ(t.points, 25);
    const double expected[] = {1.0, 1.59334, 2.13555, 2.29542};
    for (int q = 0; q < 4; ++q)
        EXPECT_NEAR(t.ratios[q], expected[q], 2e-5) << q;
    // K = 5: 25 candidates, the raw zeros above the four modes, ascending.
    EXPECT_NE(t.ratios[24], -7.0);
    EXPECT_EQ(t.ratios[25], -7.0);
    for (int c = 5; c < 25; ++c)
        EXPECT_GE(t.ratios[c], t.ratios[c - 1]) << c;
    // Point 12 is the middle of 0 to 24, so the first mode peaks there and falls to zero at both
    // ends, the rim.
    EXPECT_NEAR(t.shapes[12], 1.0, 1e-6);
    EXPECT_NEAR(t.shapes[0], 0.0, 1e-5);
    EXPECT_NEAR(t.shapes[24], 0.0, 1e-5);
    // Mode 1 is of order 1: odd along the diameter, zero at the centre.
    EXPECT_NEAR(t.shapes[25 + 12], 0.0, 1e-6);
    // Points 3 and 21 both lie nine steps from the centre.
    EXPECT_NEAR(t.shapes[25 + 3], -t.shapes[25 + 21], 1e-6);
    // Shapes are packed with the point count as stride, so four modes end at entry 99.
    EXPECT_EQ(t.shapes[4 * 25], -7.0);
}

TEST(CircularMembraneTable, SeventyOneModesAgreeWithTheResonatorEngineTable)
{
    const Table t(71);
    EXPECT_EQ(t.points, 92);
    // K = 11: 121 candidates.
    EXPECT_NE(t.ratios[120], -7.0);
    EXPECT_EQ(t.ratios[121], -7.0);
    const NanoModeTable &nano = nanoModeTable(kCircularMembraneModes);
    ASSERT_EQ(nano.positions, 92);
    for (int q = 0; q < 71; ++q)
    {
        EXPECT_NEAR(t.ratios[q], nano.ratios[q], 2e-6 * t.ratios[q]) << q;
        // Steps of 13 reach 91, so both rim points are compared.
        for (int l = 0; l < 92; l += 13)
            EXPECT_NEAR(t.shapes[q * 92 + l], nano.shapes[q * nano.shapeStride + l], 2e-5)
                << q << "," << l;
    }
}

TEST(CircularMembraneTable, CountsOutsideOneToSeventyOneAreHeldToThatRange)
{
    const struct
    {
        int n, points;
    } cases[] = {{0, 21}, {-5, 21}, {72, 92}, {1000, 92}};
    for (const auto &c : cases)
    {
        const Table t(c.n);
        EXPECT_EQ(t.points, c.points) << c.n;
        // Counts of 0 and below still report 21 points but leave the shapes unwritten.
        EXPECT_EQ(t.shapes[0] == -7.0, c.n <= 0) << c.n;
        EXPECT_EQ(t.shapes[71 * 92], -7.0) << c.n;
    }
}
