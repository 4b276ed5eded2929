/*
 * Compares the Bessel functions of the first kind and the estimate of their zeros with reference
 * values. The cases straddle the places where the method of calculation changes: the edge of the
 * table of zeros, an argument of eight, and an argument below or above the order.
 */
#include "modules/dsp/bessel.h"

#include <gtest/gtest.h>


TEST(BesselZero, LowZerosFromTheTableAndTheEstimateOutsideIt)
{
    const struct
    {
        int order, index;
        float expected, tolerance;
    } cases[] = {
        {0, 1, 2.404826f, 2e-5f},
        {1, 1, 3.831706f, 2e-5f},
        {2, 1, 5.135622f, 2e-5f},
        {0, 2, 5.520078f, 2e-5f},
        // Beyond the table: (index - 0.25 + order / 2) * 3.14159, in single precision.
        {20, 1, (1.0f - 0.25f + 10.0f) * 3.14159f, 0.0f},
        {0, 21, (21.0f - 0.25f) * 3.14159f, 0.0f},
        {3, 0, (-0.25f + 1.5f) * 3.14159f, 0.0f},
        {-1, 2, (2.0f - 0.25f - 0.5f) * 3.14159f, 0.0f},
    };
    // A tolerance of zero works outside the table because the bracket is exact in a float, such as
    // 10.75 for order 20, and the product is rounded once.
    for (const auto &c : cases)
        EXPECT_NEAR(bessel_zero(c.order, c.index), c.expected, c.tolerance)
            << c.order << "," << c.index;
}

TEST(Bessel, MatchesReferenceValuesOnBothSidesOfEightAndBothRecurrences)
{
    struct Case
    {
        int n;
        float x;
        float expected;
    };
    const Case cases[] = {
        {0, 1.0f, 0.7651977f},  {0, 10.0f, -0.2459358f}, {1, 1.0f, 0.4400506f},
        {1, 10.0f, 0.0434727f}, {2, 1.0f, 0.1149035f},   {2, 3.0f, 0.4860913f},
        {2, 10.0f, 0.2546303f}, {3, 2.0f, 0.1289432f},   {3, 5.0f, 0.3648312f},
        {5, 2.0f, 0.0070396f},  {10, 5.0f, 0.0014678f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(bessel_j(c.n, c.x), c.expected, 2e-5f) << "J" << c.n << "(" << c.x << ")";
}

TEST(Bessel, ZeroAtTheOriginAboveOrderOneAndParityOverTheWholeRange)
{
    // The recurrence J(n+1) = (2n / x) J(n) - J(n-1) divides by x, so zero needs an answer of its
    // own.
    for (int n = 2; n < 20; ++n)
        EXPECT_EQ(bessel_jn(n, 0.0f), 0.0f) << n;
    EXPECT_EQ(bessel_j0(0.0f), 1.0f);
    for (float x : {0.3f, 2.5f, 7.9f, 8.0f, 12.5f, 40.0f})
    {
        EXPECT_EQ(bessel_j0(-x), bessel_j0(x)) << x;
        EXPECT_EQ(bessel_j1(-x), -bessel_j1(x)) << x;
        EXPECT_EQ(bessel_jn(2, -x), bessel_jn(2, x)) << x;
        EXPECT_EQ(bessel_jn(3, -x), -bessel_jn(3, x)) << x;
    }
}
