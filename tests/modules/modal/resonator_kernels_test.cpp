#include "modules/modal/resonator_kernels.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace
{
template <typename T>
struct Table
{
    std::vector<T> ratios = std::vector<T>(RECT_MAX_CANDIDATES);
    std::vector<T> shapes = std::vector<T>(16000);
    int grid = 0;
};
} // namespace

TEST(ResonatorKernels, BarRatiosInBothPrecisions)
{
    struct Case
    {
        bool tuned;
        int k;
        double ratio;
    };
    const Case cases[] = {
        {true, 0, 1.0},     {true, 1, 3.960},   {true, 2, 10.669},   {true, 3, 19.171},
        {true, 4, 27.005},  {true, 5, 37.2757}, {false, 0, 1.0},     {false, 1, 2.7564},
        {false, 2, 5.4044}, {false, 3, 8.9331}, {false, 7, 31.8724},
    };
    Table<float> f;
    Table<double> d;
    for (bool tuned : {false, true})
    {
        if (tuned)
        {
            resonator_tuned_bar_table(8, f.ratios.data(), f.shapes.data(), &f.grid);
            resonator_tuned_bar_table(8, d.ratios.data(), d.shapes.data(), &d.grid);
        }
        else
        {
            resonator_bar_table(8, f.ratios.data(), f.shapes.data(), &f.grid);
            resonator_bar_table(8, d.ratios.data(), d.shapes.data(), &d.grid);
        }
        for (const Case &c : cases)
            if (c.tuned == tuned)
            {
                SCOPED_TRACE(testing::Message() << "tuned " << tuned << " k " << c.k);
                EXPECT_NEAR(f.ratios[c.k], c.ratio, 5e-4 * c.ratio);
                EXPECT_NEAR(d.ratios[c.k], c.ratio, 5e-4 * c.ratio);
                // The double copy squares the single-precision root in double.
                EXPECT_NEAR(d.ratios[c.k], (double)f.ratios[c.k], 2e-6 * c.ratio);
            }
    }
    // The double copy's first ratio is the double square of 4.73f over its own double square.
    EXPECT_DOUBLE_EQ(d.ratios[0], (double)4.73f * (double)4.73f / 22.37290018);
}

TEST(ResonatorKernels, LineTablesOfFourModesHaveSixPointsFromZeroToAResidue)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        Table<float> t;
        Table<double> d;
        if (kind == 0)
        {
            resonator_string_table(4, t.ratios.data(), t.shapes.data(), &t.grid);
            resonator_string_table(4, d.ratios.data(), d.shapes.data(), &d.grid);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(t.ratios[k], (float)(k + 1));
        }
        else if (kind == 1)
        {
            resonator_bar_table(4, t.ratios.data(), t.shapes.data(), &t.grid);
            resonator_bar_table(4, d.ratios.data(), d.shapes.data(), &d.grid);
        }
        else
        {
            resonator_tuned_bar_table(4, t.ratios.data(), t.shapes.data(), &t.grid);
            resonator_tuned_bar_table(4, d.ratios.data(), d.shapes.data(), &d.grid);
        }
        EXPECT_EQ(t.grid, 6);
        EXPECT_EQ(d.grid, 6);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(t.shapes[k * 6], 0.0f);
            EXPECT_NE(t.shapes[k * 6 + 5], 0.0f); // sin((k + 1) pi) in single precision
            EXPECT_LT(fabsf(t.shapes[k * 6 + 5]), 1e-6f);
            EXPECT_NEAR(t.shapes[k * 6 + 2], sin(M_PI * (k + 1) * 2 / 5), 1e-6);
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ(d.shapes[k * 6 + j], (double)t.shapes[k * 6 + j]);
        }
    }
}

TEST(ResonatorKernels, RectangularTablesSortTiesStablyAndSizeTheirGrid)
{
    struct Case
    {
        t_rect_kind kind;
        int n;
        float r;
        int candidates;
        int grid;
    };
    const Case cases[] = {
        {RECT_MEMBRANE, 4, 1.0f, 9, 5},   {RECT_PLATE, 4, 1.0f, 9, 5},
        {RECT_PLATE, 70, 17.5f, 108, 11}, {RECT_MEMBRANE, 30, 1.5f, 35, 8},
        {RECT_PLATE, 16, 20.0f, 18, 7},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.n << " modes, r " << c.r);
        Table<float> t;
        EXPECT_EQ(resonator_rect_table(c.kind, c.n, c.r, t.ratios.data(), t.shapes.data(), &t.grid),
                  c.candidates);
        EXPECT_EQ(t.grid, c.grid);
        EXPECT_NEAR(t.ratios[0], 1.0f, 1e-6f);
        for (int q = 1; q < c.n; ++q)
            EXPECT_LE(t.ratios[q - 1], t.ratios[q]);
    }

    // r = 1: (1,2) and (2,1) tie; (1,2) was generated first and stays mode 1. Rows carry m, so
    // row 2 of (1,2) is sin(pi/2) sin(2 pi j/4) and of (2,1) sin(pi) sin(pi j/4), about 0.
    Table<float> t;
    resonator_rect_table(RECT_MEMBRANE, 4, 1.0f, t.ratios.data(), t.shapes.data(), &t.grid);
    EXPECT_EQ(t.ratios[1], t.ratios[2]);
    EXPECT_NEAR(t.ratios[1], sqrtf(5.0f / 2.0f), 1e-6f);
    const float *mode1 = t.shapes.data() + 25, *mode2 = t.shapes.data() + 50;
    EXPECT_NEAR(mode1[2 * 5 + 1], 1.0f, 1e-6f);
    EXPECT_NEAR(mode2[2 * 5 + 1], 0.0f, 1e-6f);
    EXPECT_NEAR(mode1[1 * 5 + 2], 0.0f, 1e-6f); // and row 1, column 2 the other way round
    EXPECT_NEAR(mode2[1 * 5 + 2], 1.0f, 1e-6f);
    EXPECT_EQ(mode1[0 * 5 + 3], 0.0f); // row 0 and column 0 are exact zeros
    EXPECT_EQ(mode1[3 * 5 + 0], 0.0f);
}

TEST(ResonatorKernels, DoubleRectangularTableHasAFixedAspectAndRowsCarryTheScaledIndex)
{
    Table<double> d;
    // 17 modes: M = floor(sqrt(22.1)) + 1 = 5, N = floor(sqrt(13.08)) + 1 = 4.
    EXPECT_EQ(resonator_rect_table(RECT_PLATE, 17, d.ratios.data(), d.shapes.data(), &d.grid), 20);
    EXPECT_EQ(d.grid, 4 + 7);
    EXPECT_NEAR(d.ratios[0], 1.0, 1e-7);
    EXPECT_NEAR(d.ratios[1], (4.0 + 1.69) / 2.69, 1e-7); // (2,1) below (1,2)
    // Mode 1 is m = 2, k = 1: rows carry k, columns m (U = 10 intervals).
    const double *mode1 = d.shapes.data() + 121;
    EXPECT_NEAR(mode1[5 * 11 + 5], sin(M_PI * 0.5) * sin(M_PI), 1e-6);
    EXPECT_NEAR(mode1[5 * 11 + 2], sin(M_PI * 0.5) * sin(M_PI * 0.4), 1e-6);
    EXPECT_NEAR(mode1[2 * 11 + 5], 0.0, 1e-6);

    Table<double> m;
    resonator_rect_table(RECT_MEMBRANE, 4, m.ratios.data(), m.shapes.data(), &m.grid);
    EXPECT_EQ(m.grid, 9);
    EXPECT_NEAR(m.ratios[1], (double)sqrtf(5.69f) * 0.60971076452537154, 1e-6);
}

TEST(ResonatorKernels, ManualModesSortAscendingAndEqualValuesStayInPlace)
{
    struct Case
    {
        float in[4];
        float out[4];
    };
    const Case cases[] = {
        {{5, 1, 3, 2}, {1, 2, 3, 5}},
        {{100, 50, 20, 1}, {1, 20, 50, 100}},
        {{1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const Case &c : cases)
    {
        float ratios[4], shapes[24];
        resonator_manual_table(c.in, ratios, shapes);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(ratios[k], c.out[k]);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(shapes[k * 6], 0.0f);
            EXPECT_NEAR(shapes[k * 6 + 1], sin(M_PI * (k + 1) / 5), 1e-6);
            EXPECT_LT(fabsf(shapes[k * 6 + 5]), 1e-6f);
        }
    }
    // Equal values are not swapped: the signs of +0 and -0 show their order.
    const float zeros[4] = {0.0f, -0.0f, 0.0f, -0.0f};
    float ratios[4], shapes[24];
    resonator_manual_table(zeros, ratios, shapes);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ((bool)signbit(ratios[k]), k % 2 == 1) << k;
}

TEST(ResonatorKernels, ShapeGainsInterpolateBetweenNeighbours)
{
    // A line of 6 points that marks point 4 in mode 0 and point 5 in mode 1.
    float line[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    float gains[2];
    resonator_shape_gains(line, 2, 6, false, 0.99f, 0.3f, gains);
    EXPECT_NEAR(gains[0], 0.5f * 0.05f, 1e-6f);
    EXPECT_NEAR(gains[1], 0.5f * 0.95f, 1e-6f);
    // A position of 1 reads the last point whole; one outside [0, 1] stays inside the line.
    EXPECT_FLOAT_EQ(resonator_shape_gain(line, 6, false, 1, 1.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(resonator_shape_gain(line, 6, false, 1, 7.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(resonator_shape_gain(line, 6, false, 0, -1.0f, 0.0f), 0.0f);

    // On a 3 x 3 grid the row comes from x and the column from y.
    double grid[9] = {0, 0, 0, 0, 0, 8, 0, 0, 0}; // row 1, column 2
    EXPECT_DOUBLE_EQ(resonator_shape_gain(grid, 3, true, 0, 0.5f, 1.0f), 4.0);
    EXPECT_DOUBLE_EQ(resonator_shape_gain(grid, 3, true, 0, 1.0f, 0.5f), 0.0);
    EXPECT_NEAR(resonator_shape_gain(grid, 3, true, 0, 0.25f, 0.75f), 0.5 * 8 * 0.5 * 0.5, 1e-6);
}

TEST(ResonatorKernels, RolloffExcitationGainsFloorTheirValueAndKeepThePrevious)
{
    struct Case
    {
        bool manual;
        int selector;
        int count;
    };
    const Case counts[] = {{false, 0, 4},  {false, 1, 17}, {false, 2, 31},
                           {false, 3, 71}, {false, 9, 31}, {true, 0, 1},
                           {true, 1, 2},   {true, 3, 4},   {true, -1, 1}};
    for (const Case &c : counts)
        EXPECT_EQ(resonator_rolloff_mode_count(c.manual, c.selector), c.count);

    // Three modes on a line of 3 points: mode 0 is 0 everywhere, mode 1 reads 0.6, mode 2 reads
    // -0.6 with a ratio above the knee.
    const double shapes[9] = {0, 0, 0, 0, 0.6, 0.6, 0, -0.6, -0.6};
    const double ratios[3] = {1.0, 2.0, 12.0};
    double gain[3], previous[3] = {1.0, 0.5, 2.0};
    // rolloff 0.25: knee 6; slope 0.5: power 2. Mode 1: 0.3 (2/6)^2.
    resonator_rolloff_exci_gains(ratios, shapes, 3, 3, false, 0.25f, 0.5f, 0.75, 0.0, gain,
                                 previous);
    EXPECT_EQ(previous[0], (double)-9.9999997e-6f);
    EXPECT_EQ(gain[0], (double)-9.9999997e-6f);
    EXPECT_NEAR(previous[1], 0.3 / 9.0, 1e-7);
    EXPECT_NEAR(gain[1], 0.3 / 9.0 / 0.5, 1e-7);
    EXPECT_NEAR(previous[2], 0.3, 1e-7); // the absolute value; above the knee, no roll-off
    EXPECT_NEAR(gain[2], 0.15, 1e-7);
    // A small positive value takes the positive floor; a second call divides by the new previous.
    const double tiny[3] = {0, 1e-6, 1e-6};
    resonator_rolloff_exci_gains(ratios, tiny, 1, 3, false, 0.0f, 0.0f, 1.0, 0.0, gain, previous);
    EXPECT_EQ(previous[0], (double)9.9999997e-6f);
    EXPECT_DOUBLE_EQ(gain[0], -1.0);

    // Two-dimensional: column from x, row from y.
    double square[9] = {0, 0, 0, 0, 0, 0, 0, 0.8, 0}; // row 2, column 1
    double one = 1.0, g2 = 0.0;
    const double r1 = 100.0;
    resonator_rolloff_exci_gains(&r1, square, 1, 3, true, 0.0f, 0.0f, 0.5, 1.0, &g2, &one);
    EXPECT_NEAR(one, 0.4, 1e-7);
}
