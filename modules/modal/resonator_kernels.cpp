/*
 * Builds tables of mode ratios and sampled shapes for strings, bars, rectangles and manual modes,
 * and reads gains from them at a position. One-dimensional bodies all share the same sine shapes
 * and differ only in their ratios. Rectangles instead generate index pairs, sort them by ratio and
 * sample the lowest ones on a square grid. The gain functions must be given the same grid size the
 * table was built with, because it sets the stride from one mode to the next.
 */
#include "modules/modal/resonator_kernels.h"

#include <math.h>

namespace
{
const float PI_F = 3.14159274f;

// beta^2 / 4.73^2: in single precision for the mode bank; in double, from the single-precision
// root, over the double square of the single-precision 4.73, for the caller arrays.
inline float bar_ratio(float beta, float)
{
    return beta * beta / 22.3729f;
}

// The unnamed last parameter only selects the overload; callers pass T().
inline double bar_ratio(float beta, double)
{
    return (double)beta * (double)beta / 22.37290018;
}

// Sampled string modes: mode k at point j is sin(pi (k + 1) j / (n + 1)).
template <typename T>
void line_shapes(int n, T *shapes)
{
    // The n + 2 points include both ends of the line. With n = 4, mode 0 is sampled as 0, 0.588,
    // 0.951, 0.951, 0.588 and about 0.
    const int g = n + 2;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < g; ++j)
            shapes[k * g + j] = (T)sinf(PI_F * (float)(k + 1) * (float)j / (float)(n + 1));
}

int held_mode_count(int n)
{
    // 72 modes at any aspect ratio from 1 to 20 generate at most 108 candidates.
    return n < 1 ? 1 : (n > 72 ? 72 : n);
}

// Parallel arrays: entry i of m and k belongs to entry i of the value array sorted beside them, so
// a swap must move all three.
struct t_candidates
{
    int count;
    int m[RECT_MAX_CANDIDATES];
    int k[RECT_MAX_CANDIDATES];
};

// Bubble sort, ascending; a strictly greater left value swaps, so ties keep generation order.
template <typename T>
void sort_candidates(T *value, t_candidates *c)
{
    for (int p = c->count - 1; p >= 1; --p)
        for (int i = 0; i < p; ++i)
            if (value[i] > value[i + 1])
            {
                const T v = value[i];
                value[i] = value[i + 1];
                value[i + 1] = v;
                const int m = c->m[i], k = c->k[i];
                c->m[i] = c->m[i + 1];
                c->k[i] = c->k[i + 1];
                c->m[i + 1] = m;
                c->k[i + 1] = k;
            }
}

// Shape of mode q: sin(pi a i / U) sin(pi b j / U) at row i and column j of a G x G grid.
template <typename T>
void grid_shapes(int n, int g, const int *a, const int *b, T *shapes)
{
    // U is the number of intervals, so the first and last rows and columns lie on the edges, where
    // the sines are zero up to rounding.
    const float u = (float)(g - 1);
    for (int q = 0; q < n; ++q)
        for (int i = 0; i < g; ++i)
        {
            const float si = sinf(PI_F * (float)a[q] * (float)i / u);
            for (int j = 0; j < g; ++j)
                shapes[(q * g + i) * g + j] = (T)si * (T)sinf(PI_F * (float)b[q] * (float)j / u);
        }
}

// Generates the candidates m = 1..mm, k = 1..nn in that order, sorts them, keeps the first n as
// the modes and samples them on a grid of floor(sqrt n) + extra points a side; rows carry m, or k
// when rows_carry_k. Returns the number of candidates.
template <typename T, typename Value>
int rect_table(int n, int mm, int nn, Value value_of, int extra, bool rows_carry_k, T *ratios,
               T *shapes, int *grid_points)
{
    t_candidates c;
    T value[RECT_MAX_CANDIDATES];
    c.count = 0;
    // The order matters because the sort is stable: on a square, (1, 2) and (2, 1) have equal
    // ratios and the pair with the smaller m comes first.
    for (int m = 1; m <= mm; ++m)
        for (int k = 1; k <= nn && c.count < RECT_MAX_CANDIDATES; ++k)
        {
            value[c.count] = value_of(m, k);
            c.m[c.count] = m;
            c.k[c.count] = k;
            ++c.count;
        }
    sort_candidates(value, &c);
    // Must precede the grid size, which depends on the number of modes really kept.
    if (n > c.count)
        n = c.count;
    for (int q = 0; q < n; ++q)
        ratios[q] = value[q];
    // For n = 4 and extra = 3 the side is 5, so each mode takes 25 values.
    const int g = (int)floorf(sqrtf((float)n)) + extra;
    if (rows_carry_k)
        grid_shapes(n, g, c.k, c.m, shapes);
    else
        grid_shapes(n, g, c.m, c.k, shapes);
    *grid_points = g;
    return c.count;
}

// Index and fraction of position p in [0, 1] on a line of g points; the last interval takes p = 1.
inline int grid_cell(double p, int g, double *fraction)
{
    const double span = (double)(g - 1);
    // Position 0.5 on 6 points gives s = 2.5, hence index 2 and fraction 0.5.
    const double s = (p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p)) * span;
    int i = (int)floor(s);
    // At p = 1 the floor is g - 1, and callers also read point i + 1, which would lie past the
    // line. Stepping back one interval gives a fraction of 1 and the same end point. This needs g
    // of at least 2.
    if (i > g - 2)
        i = g - 2;
    *fraction = s - (double)i;
    return i;
}

inline int grid_cell(float p, int g, float *fraction)
{
    const float s = (p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p)) * (float)(g - 1);
    int i = (int)floorf(s);
    if (i > g - 2)
        i = g - 2;
    *fraction = s - (float)i;
    return i;
}
} // namespace

template <typename T>
void resonator_string_table(int n, T *ratios, T *shapes, int *grid_points)
{
    for (int k = 0; k < n; ++k)
        ratios[k] = (T)(k + 1);
    line_shapes(n, shapes);
    *grid_points = n + 2;
}

template <typename T>
void resonator_bar_table(int n, T *ratios, T *shapes, int *grid_points)
{
    static const float roots[3] = {4.73f, 7.853f, 10.996f};
    // The first three roots are tabulated and the rest follow (k + 1.5) pi: k = 1 gives a ratio of
    // about 2.76 and k = 3 about 8.93.
    for (int k = 0; k < n; ++k)
        ratios[k] = bar_ratio(k < 3 ? roots[k] : ((float)k + 1.5f) * PI_F, T());
    line_shapes(n, shapes);
    *grid_points = n + 2;
}

template <typename T>
void resonator_tuned_bar_table(int n, T *ratios, T *shapes, int *grid_points)
{
    static const float roots[5] = {4.73f, 9.413f, 15.45f, 20.71f, 24.58f};
    for (int k = 0; k < n; ++k)
        ratios[k] = bar_ratio(k < 5 ? roots[k] : ((float)k + 1.5f) * 4.44284f, T());
    line_shapes(n, shapes);
    *grid_points = n + 2;
}

int resonator_rect_table(t_rect_kind kind, int n, float r, float *ratios, float *shapes,
                         int *grid_points)
{
    n = held_mode_count(n);
    r = r >= 1.0f ? (r <= 20.0f ? r : 20.0f) : 1.0f; // also NaN to 1
    // The unrounded bounds multiply to n, and floor + 1 exceeds each of them, so mm * nn yields at
    // least n candidates. For n = 4 and r = 1 there are 3 * 3 = 9, of which 1, 1.581, 1.581 and 2
    // are kept.
    const int mm = (int)floorf(sqrtf((float)n * r)) + 1;
    const int nn = (int)floorf(sqrtf((float)n / r)) + 1;
    // Normalises the pair (1, 1) to a ratio of 1.
    const float scale = kind == RECT_MEMBRANE ? 1.0f / sqrtf(1.0f + r * r) : 1.0f / (1.0f + r * r);
    auto value = [&](int m, int k)
    {
        const float kr = (float)k * r;
        const float sq = (float)(m * m) + kr * kr;
        return (kind == RECT_MEMBRANE ? sqrtf(sq) : sq) * scale;
    };
    return rect_table(n, mm, nn, value, 3, false, ratios, shapes, grid_points);
}

int resonator_rect_table(t_rect_kind kind, int n, double *ratios, double *shapes, int *grid_points)
{
    n = held_mode_count(n);
    // The two factors are the aspect ratio and its reciprocal. For n = 4 this gives mm = 3 and nn
    // = 2, so 6 candidates on a grid of 9 points a side.
    const int mm = (int)floor(sqrt(1.2999999523162842 * (double)n)) + 1;
    const int nn = (int)floor(sqrt((double)n * 0.76923079744598677)) + 1;
    auto value = [&](int m, int k)
    {
        const double sq = (double)(m * m) + 1.69 * (double)(k * k);
        // The membrane's root is taken in single precision even in this double table; the
        // constants are 1 / sqrt(2.69) and 1 / 2.69.
        return kind == RECT_MEMBRANE ? (double)sqrtf((float)sq) * 0.60971076452537154
                                     : sq * 0.37174722902912682;
    };
    return rect_table(n, mm, nn, value, 7, true, ratios, shapes, grid_points);
}

template <typename T>
void resonator_manual_table(const float values[4], T *ratios, T *shapes)
{
    float v[4] = {values[0], values[1], values[2], values[3]};
    // The passes of a bubble sort written out: three comparisons settle the largest value, two the
    // next and one the last. The input 3, 1, 2, 0.5 becomes 1, 2, 0.5, 3 after the first three.
    static const int pairs[6] = {0, 1, 2, 0, 1, 0}; // compare (p, p + 1)
    for (int p : pairs)
        if (v[p] > v[p + 1])
        {
            const float t = v[p];
            v[p] = v[p + 1];
            v[p + 1] = t;
        }
    for (int k = 0; k < 4; ++k)
    {
        // Only the ratios come from the values; the shapes are the sines of a four-mode string
        // table.
        ratios[k] = (T)v[k];
        for (int j = 0; j < 6; ++j)
            shapes[k * 6 + j] = (T)sinf(PI_F * (float)(k + 1) * (float)j / 5.0f);
    }
}

template <typename T>
T resonator_shape_gain(const T *shapes, int grid_points, bool two_d, int q, float x, float y)
{
    const int g = grid_points;
    float f = 0.0f;
    const int i = grid_cell(x, g, &f);
    // The position and its fraction stay in single precision even when T is double. For mode 0 of
    // a 6-point line at x = 0.5, both neighbours are 0.951 and the gain is 0.4755.
    const T a = (T)(1.0f - f), b = (T)f;
    if (!two_d)
    {
        const T *s = shapes + q * g;
        return (T)0.5 * (s[i] * a + s[i + 1] * b);
    }
    float gf = 0.0f;
    const int j = grid_cell(y, g, &gf);
    const T c = (T)(1.0f - gf), d = (T)gf;
    // Here x moves between rows, so next is weighted by x's fraction and column j + 1 by y's.
    const T *row = shapes + (q * g + i) * g, *next = row + g;
    return (T)0.5 * (c * (row[j] * a + next[j] * b) + d * (row[j + 1] * a + next[j + 1] * b));
}

template <typename T>
void resonator_shape_gains(const T *shapes, int mode_count, int grid_points, bool two_d, float x,
                           float y, T *gains)
{
    for (int q = 0; q < mode_count; ++q)
        gains[q] = resonator_shape_gain(shapes, grid_points, two_d, q, x, y);
}

int resonator_rolloff_mode_count(bool manual_type, int selector)
{
    if (manual_type)
        return selector >= 1 && selector <= 3 ? selector + 1 : 1;
    // Selectors outside 0 to 3 fall back to 31 modes, the count of selector 1 + 1.
    static const int counts[4] = {4, 17, 31, 71};
    return selector >= 0 && selector <= 3 ? counts[selector] : 31;
}

void resonator_rolloff_exci_gains(const double *ratios, const double *shapes, int mode_count,
                                  int grid_points, bool two_d, float rolloff, float slope, double x,
                                  double y, double *gain_ratio, double *previous)
{
    const int g = grid_points;
    const float knee = 20.0f * rolloff + 1.0f, exponent = 4.0f * slope;
    double c = 0.0, o = 0.0;
    // The axes are the other way round from resonator_shape_gain: x picks the column and y the
    // row.
    const int col = grid_cell(x, g, &c);
    const int row = two_d ? grid_cell(y, g, &o) : 0;
    for (int q = 0; q < mode_count; ++q)
    {
        double s;
        if (!two_d)
        {
            const double *line = shapes + q * g;
            s = line[col] * (1.0 - c) + line[col + 1] * c;
        }
        else
        {
            const double *r0 = shapes + (q * g + row) * g, *r1 = r0 + g;
            s = (r0[col] * (1.0 - c) + r0[col + 1] * c) * (1.0 - o) +
                (r1[col] * (1.0 - c) + r1[col + 1] * c) * o;
        }
        float v = fabsf((float)s) * 0.5f;
        // With rolloff 0.5 the knee is 11, and slope 0.25 makes the exponent 1, so a mode at ratio
        // 2 is scaled by 2 / 11. The factor reaches 1 at the knee, so the curve has no jump there.
        if ((double)knee > ratios[q])
            v = (float)((double)v *
                        pow((double)(float)(ratios[q] / (double)knee), (double)exponent));
        // Keeps the stored gain away from zero, because the next call divides by it. The caller
        // must fill previous with nonzero values before the first call.
        if (fabsf(v) < 1e-5f)
            v = v > 0.0f ? 9.9999997e-6f : -9.9999997e-6f;
        gain_ratio[q] = (double)v / previous[q];
        previous[q] = (double)v;
    }
}

// The template bodies are visible only in this source, so other sources can link only to the
// instantiations listed here; another element type needs its own lines.
template void resonator_string_table<float>(int, float *, float *, int *);
template void resonator_string_table<double>(int, double *, double *, int *);
template void resonator_bar_table<float>(int, float *, float *, int *);
template void resonator_bar_table<double>(int, double *, double *, int *);
template void resonator_tuned_bar_table<float>(int, float *, float *, int *);
template void resonator_tuned_bar_table<double>(int, double *, double *, int *);
template void resonator_manual_table<float>(const float *, float *, float *);
template void resonator_manual_table<double>(const float *, double *, double *);
template float resonator_shape_gain<float>(const float *, int, bool, int, float, float);
template double resonator_shape_gain<double>(const double *, int, bool, int, float, float);
template void resonator_shape_gains<float>(const float *, int, int, bool, float, float, float *);
template void resonator_shape_gains<double>(const double *, int, int, bool, float, float, double *);
