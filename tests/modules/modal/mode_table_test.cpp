/*
 * Checks the matrix inverse and the mode tables of the beam, marimba, string, plate and membrane
 * solvers against closed formulas. A table holds square row-major matrices with mode_count rows;
 * in the shapes a row is a sample point and a column a mode. Several tests rebuild modal mass,
 * stiffness and damping from the shapes and the table's own matrices, so frequencies and matrices
 * have to agree with each other. Tables are released through mode_table_free by their smart
 * pointer, while the plain matrices are released with free.
 */
#include "modules/modal/mode_matrix.h"
#include "modules/modal/mode_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <math.h>
#include <memory>
#include <stdlib.h>
#include <vector>

namespace
{
// unique_ptr does not call its deleter on null, so a solver that returns null still reaches the
// ASSERT_NE without trouble.
struct TableFree
{
    void operator()(t_mode_table *t) const { mode_table_free(t); }
};
using Table = std::unique_ptr<t_mode_table, TableFree>;

double at(const double *m, int n, int r, int c)
{
    return m[r * n + c];
}

// Diagonal entry i of X^T * A * X.
double modal(const t_mode_table *t, const double *a, int i)
{
    // Sums X[p][i] * A[p][q] * X[q][i] over all p and q, which gives one diagonal entry without
    // building the whole product.
    const int n = t->mode_count;
    double s = 0.0;
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q)
            s += at(t->shapes, n, p, i) * at(a, n, p, q) * at(t->shapes, n, q, i);
    return s;
}
} // namespace

TEST(ModeMatrix, InverseOfASymmetricPositiveDefiniteMatrixFromItsLowerTriangle)
{
    // Only the lower triangle is read: the upper holds junk.
    const double a[9] = {4, 99, 99, 2, 5, 99, 1, 3, 6};
    const double full[9] = {4, 2, 1, 2, 5, 3, 1, 3, 6};
    double *inverse = matrix_inverse_spd(a, 3);
    ASSERT_NE(inverse, nullptr);
    // Multiplies by `full`, not by `a`, whose upper triangle holds the junk. The product is a new
    // matrix and is freed below with the two inverses.
    double *product = matrix_mul(full, inverse, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(product[r * 3 + c], r == c ? 1.0 : 0.0, 1e-12) << r << c;
            // Exact equality: the two triangles of the inverse must hold the same values, not
            // merely close ones.
            EXPECT_EQ(inverse[r * 3 + c], inverse[c * 3 + r]);
        }
    const double four = 4.0;
    double *one = matrix_inverse_spd(&four, 1);
    EXPECT_EQ(one[0], 0.25);
    free(inverse);
    free(product);
    free(one);
}

TEST(ModeTable, OneModeGivesTheUnitShapeForBeamMarimbaAndString)
{
    const Table tables[] = {Table(compute_beam_modes(1, 1.0f, 100.0f, 0.01f, 1.0f)),
                            Table(compute_marimba_modes(1, 1.0f, 100.0f, 0.01f, 1.0f)),
                            Table(compute_string_modes(1, 1.0f, 100.0f, 0.01f, 1.0f, 0.0f))};
    for (const Table &t : tables)
    {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mode_count, 1);
        EXPECT_NEAR(t->shapes[0], 1.0, 1e-7);
        EXPECT_NEAR(t->inverse_shapes[0], 1.0, 1e-7);
    }
}

TEST(ModeTable, PlateAndMembraneHoldASquareNumberOfModes)
{
    // The side of the grid is the square root rounded to the nearest whole number: 8 gives 2.83,
    // so 3 * 3 = 9, and 30 gives 5.48, so 5 * 5 = 25. The table can thus hold more or fewer modes
    // than requested.
    const struct
    {
        int requested, built;
    } cases[] = {{8, 9}, {30, 25}, {25, 25}, {1, 1}};
    for (const auto &c : cases)
    {
        Table plate(compute_plate_modes(c.requested, 1.0f, 1.0f, 100.0f, 1.0f, 1.0f));
        Table membrane(compute_membrane_modes(c.requested, 1.0f, 1.5f, 100.0f, 1.0f, 1.0f));
        ASSERT_NE(plate, nullptr);
        ASSERT_NE(membrane, nullptr);
        EXPECT_EQ(plate->mode_count, c.built) << c.requested;
        EXPECT_EQ(membrane->mode_count, c.built) << c.requested;
    }
}

TEST(ModeTable, BeamMirrorsItsSecondHalfWithOddModesAntisymmetric)
{
    Table t(compute_beam_modes(4, 2.0f, 100.0f, 0.01f, 1.0f));
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(at(t->shapes, 4, 0, i), 1.0, 1e-6) << i;
    // Row 3 mirrors row 0 and row 2 mirrors row 1. Mode 1 changes its sign across the middle,
    // modes 0 and 2 keep it.
    EXPECT_NEAR(at(t->shapes, 4, 3, 1), -1.0, 1e-6);
    EXPECT_EQ(at(t->shapes, 4, 3, 0), at(t->shapes, 4, 0, 0));
    EXPECT_EQ(at(t->shapes, 4, 2, 1), -at(t->shapes, 4, 1, 1));
    EXPECT_EQ(at(t->shapes, 4, 2, 2), at(t->shapes, 4, 1, 2));
    // Wave numbers 4.73, 7.853, 10.996 and 4.5 pi over the length, times sqrt(B / mu) = 100.
    const double beta[4] = {4.73, 7.853, 10.996, 4.5 * M_PI};
    // The length is 2, so beta^2 is divided by 4: the first mode gives 4.73^2 / 4 * 100 = 559.3.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(t->frequencies[i], beta[i] * beta[i] / 4.0 * 100.0, 1e-3 * t->frequencies[i]);
}

TEST(ModeTable, StringIsHarmonicWithoutInharmonicityAndStretchedWithIt)
{
    const float e = 0.05f;
    Table harmonic(compute_string_modes(6, 0.5f, 100.0f, 0.01f, 1.0f, 0.0f));
    Table stiff(compute_string_modes(6, 0.5f, 100.0f, 0.01f, 1.0f, e));
    ASSERT_NE(harmonic, nullptr);
    ASSERT_NE(stiff, nullptr);
    // pi over the length times sqrt(100 / 0.01) = 100, about 628.3.
    const double fundamental = M_PI / 0.5 * 100.0;
    for (int h = 0; h < 6; ++h)
    {
        EXPECT_NEAR(harmonic->frequencies[h], (h + 1) * fundamental, 1e-4 * (h + 1) * fundamental);
        // `h` starts at 0, so the fundamental is not stretched. The sixth mode, h = 5, is raised
        // by 1 + 25 * 0.0025 = 1.0625.
        EXPECT_NEAR(stiff->frequencies[h] / harmonic->frequencies[h], 1.0 + h * h * e * e, 1e-5)
            << h;
    }
}

TEST(ModeTable, ModalRatiosGiveTheSquaredFrequenciesAndTwiceTheDampingRate)
{
    const float d = 3.0f;
    const std::function<t_mode_table *()> solvers[] = {
        [=] { return compute_beam_modes(6, 0.4f, 100.0f, 0.01f, d); },
        [=] { return compute_marimba_modes(6, 0.4f, 100.0f, 0.01f, d); },
        [=] { return compute_string_modes(7, 0.2f, 100.0f, 0.01f, d, 0.1f); },
        [=] { return compute_plate_modes(16, 1.0f, 0.7f, 100.0f, 0.5f, d); },
        [=] { return compute_membrane_modes(9, 1.0f, 1.3f, 100.0f, 0.5f, d); },
    };
    for (size_t s = 0; s < sizeof solvers / sizeof solvers[0]; ++s)
    {
        Table t(solvers[s]());
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < t->mode_count; ++i)
        {
            // Dividing by the modal mass cancels the scaling of the shapes, so the ratios hold
            // however a solver normalises its columns.
            const double m = modal(t.get(), t->mass_matrix, i);
            const double w = t->frequencies[i];
            EXPECT_NEAR(modal(t.get(), t->stiffness_matrix, i) / m, w * w, 1e-6 * w * w)
                << s << ' ' << i;
            EXPECT_NEAR(modal(t.get(), t->damping_matrix, i) / m, 2.0 * d, 1e-6) << s << ' ' << i;
        }
    }
    // The string's mass is diagonal: modal masses mu (n + 1) / 2.
    Table string(compute_string_modes(7, 0.2f, 100.0f, 0.01f, d, 0.0f));
    // The squared sines of a mode over n inner points add up to (n + 1) / 2, so seven points with
    // mu 0.01 give 0.04.
    EXPECT_NEAR(modal(string.get(), string->mass_matrix, 3), 0.01 * 8 / 2, 1e-8);
}

TEST(ModeTable, PlateModesAboveTheSortBoundKeepTheirPlacesBehindTheSortedOnes)
{
    // 3 x 3 grid, omega = pi^2 (i^2 + j^2) * 7000: sums up to 9 lie below 628318.5625.
    Table t(compute_plate_modes(9, 1.0f, 1.0f, 49.0e6f, 1.0f, 1.0f));
    ASSERT_NE(t, nullptr);
    // Row by row, i^2 + j^2 is 2, 5, 10, 5, 8, 13, 10, 13, 18. With a unit of about 69087, a sum
    // of 9 would be 621785, below the bound, while 10 gives 690872, above it. So 2, 5, 5, 8 are
    // sorted to the front and 10, 13, 10, 13, 18 follow in their old order.
    const int sums[9] = {2, 5, 5, 8, 10, 13, 10, 13, 18};
    const double unit = (double)(3.14159274f * 3.14159274f) * 7000.0;
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(t->frequencies[k], sums[k] * unit, 1e-3 * sums[k] * unit) << k;
    // Mode (2, 2) moved from column 4 to column 3 with its shape: sin(2 pi x / 4) sin(2 pi y / 4).
    EXPECT_NEAR(at(t->shapes, 9, 0, 3), 1.0, 1e-12);
    // Row 4 is the middle of the grid, x = y = 2, where sin(pi) = 0; row 0 is x = y = 1, where
    // both sines are 1.
    EXPECT_NEAR(at(t->shapes, 9, 4, 3), 0.0, 1e-12);
}

TEST(ModeTable, PointFunctionsMapPositionsOntoTheSamplePoints)
{
    Table t(compute_beam_modes(5, 2.0f, 100.0f, 0.01f, 1.0f));
    ASSERT_NE(t, nullptr);
    // Five points over a length of 2 cover 0.4 each; the positions tried are their middles, 0.2,
    // 0.6, 1.0, 1.4 and 1.8.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(t->get_point(t.get(), 2.0 * (k + 0.5) / 5), k);
    // Position 1.0 falls in the third stretch, 1.0 / 0.4 = 2.5, so entry 2 of point_index becomes
    // 7 and get_point returns the stored 7 from then on.
    EXPECT_EQ(t->set_point(t.get(), 1.0, 0.0, 0.0, 7), 0);
    EXPECT_EQ(t->point_index[2], 7);
    EXPECT_EQ(t->get_point(t.get(), 1.0), 7);
    // Outside the object nothing is read or written.
    EXPECT_EQ(t->get_point(t.get(), 2.0), 0);
    // The return is 0 here as it is for a position inside, so it does not tell whether anything
    // was stored. The geometry is read afterwards to show that it still holds the creation values.
    EXPECT_EQ(t->set_point(t.get(), -1.0, 0.0, 0.0, 9), 0);
    EXPECT_EQ(t->geometry[0], 2.0f);
    EXPECT_EQ(t->geometry[1], 100.0f);
    EXPECT_EQ(t->geometry[2], 0.01f);
}
