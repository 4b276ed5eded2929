#include "modules/dsp/bessel.h"

#include <gtest/gtest.h>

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
