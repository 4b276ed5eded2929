// The five shape solvers: mode shapes and angular frequencies of a free beam, a tuned marimba bar,
// a stiff string with fixed ends, and a simply supported plate and membrane, finished into a mode
// table with mass, damping and stiffness matrices whose modal ratios give the frequencies and the
// damping rate.
#include "modules/modal/mode_matrix.h"
#include "modules/modal/mode_table.h"

#include <math.h>
#include <stdlib.h>

#define MODE_PI_F 3.14159274f
// The plate and membrane sort leaves modes at or above this many radians per second in place.
#define MODE_SORT_BOUND 628318.5625

// A table with its record, geometry and point index, the rest still empty; null when memory runs
// out.
static t_mode_table *mode_table_new(int n, int geometry_count, const float *geometry)
{
    if (n < 1)
        return nullptr;
    t_mode_table *t = (t_mode_table *)calloc(1, sizeof *t);
    if (t == nullptr)
        return nullptr;
    t->mode_count = n;
    t->geometry = (float *)calloc(4, sizeof(float));
    t->point_index = (int *)calloc((size_t)n, sizeof(int));
    if (t->geometry == nullptr || t->point_index == nullptr)
    {
        mode_table_free(t);
        return nullptr;
    }
    for (int i = 0; i < geometry_count; ++i)
        t->geometry[i] = geometry[i];
    for (int i = 0; i < n; ++i)
        t->point_index[i] = i;
    t->get_point = mode_table_get_point;
    t->set_point = mode_table_set_point;
    return t;
}

// Y^T * A * Y for Y = inverse, a new matrix (null when any step ran out of memory).
static double *mode_sandwich(const double *inverse_transposed, const double *a,
                             const double *inverse, int n)
{
    double *left = matrix_mul(inverse_transposed, a, n);
    double *out = matrix_mul(left, inverse, n);
    free(left);
    return out;
}

// From the shapes and frequencies in the table: the inverse of the shapes, then mass, damping and
// stiffness. A diagonal mass holds the constant directly (the string); otherwise it is placed on
// the modes. Returns the table, or null (with the table freed) when memory runs out.
static t_mode_table *mode_table_finish(t_mode_table *t, double mass, double damping,
                                       bool diagonal_mass, bool single_precision_squares)
{
    const int n = t->mode_count;
    double *x = t->shapes;
    double *gram = matrix_mul_transposed_lower(x, x, n);
    double *gram_inverse = matrix_inverse_spd(gram, n);
    double *inverse = matrix_mul(gram_inverse, x, n);
    matrix_transpose_in_place(inverse, n);
    free(gram);
    free(gram_inverse);
    t->inverse_shapes = inverse;
    matrix_debug_print(x, "=X", n);
    matrix_debug_print(inverse, "=inv(X)", n);

    double *inverse_transposed = matrix_transpose(inverse, n);
    double *diagonal = matrix_alloc(n);
    if (diagonal != nullptr)
        for (int i = 0; i < n; ++i)
            diagonal[i * n + i] = mass;
    if (diagonal_mass)
    {
        t->mass_matrix = diagonal;
        diagonal = nullptr;
    }
    else
        t->mass_matrix = mode_sandwich(inverse_transposed, diagonal, inverse, n);
    matrix_debug_print(t->mass_matrix, "=M", n);

    double *x_transposed = matrix_transpose(x, n);
    double *mx = matrix_mul(t->mass_matrix, x, n);
    double *modal = matrix_mul(x_transposed, mx, n);
    matrix_debug_print(modal, "=KN", n);
    double *d = matrix_alloc(n);
    if (d != nullptr && modal != nullptr)
    {
        for (int i = 0; i < n; ++i)
            d[i * n + i] = 2.0 * damping * modal[i * n + i];
        for (int i = 0; i < n; ++i)
        {
            double w2 = t->frequencies[i] * t->frequencies[i];
            if (single_precision_squares)
                w2 = (double)(float)w2;
            modal[i * n + i] *= w2;
        }
    }
    t->damping_matrix = mode_sandwich(inverse_transposed, d, inverse, n);
    t->stiffness_matrix = mode_sandwich(inverse_transposed, modal, inverse, n);
    matrix_debug_print(t->stiffness_matrix, "=K", n);
    free(inverse_transposed);
    free(diagonal);
    free(x_transposed);
    free(mx);
    free(modal);
    free(d);
    if (t->inverse_shapes == nullptr || t->mass_matrix == nullptr || t->damping_matrix == nullptr ||
        t->stiffness_matrix == nullptr)
    {
        mode_table_free(t);
        return nullptr;
    }
    return t;
}

// The shape matrix and frequency vector of a fresh table; false when memory runs out.
static bool mode_table_arrays(t_mode_table *t)
{
    t->shapes = matrix_alloc(t->mode_count);
    t->frequencies = vector_alloc(t->mode_count);
    return t->shapes != nullptr && t->frequencies != nullptr;
}

static float beam_wave_number(int i, float length)
{
    if (i == 0)
        return 4.73f / length;
    if (i == 1)
        return 7.853f / length;
    if (i == 2)
        return 10.996f / length;
    return ((float)i + 1.5f) * MODE_PI_F / length;
}

// Free-free beam shapes at n equally spaced points including both ends; the second half mirrored,
// even modes symmetric and odd ones antisymmetric.
static void beam_shapes(t_mode_table *t, float length)
{
    const int n = t->mode_count;
    double *x = t->shapes;
    if (n == 1)
    {
        x[0] = 1.0;
        return;
    }
    const int half = (n - 1) / 2;
    const float spacing = length * (1.0f / (float)(n - 1));
    for (int i = 0; i < n; ++i)
    {
        const float beta = beam_wave_number(i, length);
        const double bl = (double)length * (double)beta;
        const double s = (cosh(bl) - cos(bl)) / (sinh(bl) - sin(bl));
        for (int p = 0; p <= half; ++p)
        {
            const double h = (double)beta * (double)((float)p * spacing);
            const double decaying = 0.5 * exp(-h);
            x[p * n + i] =
                0.5 * (decaying + (decaying - sin(h)) * s + 0.5 * (1.0 - s) * exp(h) + cos(h));
        }
        for (int p = half + 1; p < n; ++p)
            x[p * n + i] = (i % 2 == 0 ? 1.0 : -1.0) * x[(n - 1 - p) * n + i];
    }
}

// Beam and marimba bar share the shapes; the bar's frequencies are those of a bar cut for its
// tuning.
static t_mode_table *bar_modes(int n, float length, float stiffness, float mass, float damping,
                               bool tuned)
{
    const float geometry[3] = {length, stiffness, mass};
    t_mode_table *t = mode_table_new(n, 3, geometry);
    if (t == nullptr)
        return nullptr;
    if (!mode_table_arrays(t))
    {
        mode_table_free(t);
        return nullptr;
    }
    static const float tuned_bar[5] = {4.73f, 9.413f, 15.45f, 20.71f, 24.58f};
    const double root = (double)sqrtf(stiffness / mass);
    for (int i = 0; i < n; ++i)
    {
        float beta = beam_wave_number(i, length);
        if (tuned)
            beta = i < 5 ? tuned_bar[i] / length : 4.44284f * ((float)i + 1.5f) / length;
        t->frequencies[i] = (double)beta * (double)beta * root;
    }
    beam_shapes(t, length);
    return mode_table_finish(t, (double)mass, (double)damping, false, false);
}

t_mode_table *compute_beam_modes(int n, float length, float stiffness, float mass, float damping)
{
    return bar_modes(n, length, stiffness, mass, damping, false);
}

t_mode_table *compute_marimba_modes(int n, float length, float stiffness, float mass, float damping)
{
    return bar_modes(n, length, stiffness, mass, damping, true);
}

t_mode_table *compute_string_modes(int n, float length, float tension, float mass, float damping,
                                   float inharmonicity)
{
    const float geometry[3] = {length, tension, mass};
    t_mode_table *t = mode_table_new(n, 3, geometry);
    if (t == nullptr)
        return nullptr;
    if (!mode_table_arrays(t))
    {
        mode_table_free(t);
        return nullptr;
    }
    const float e2 = (float)((double)inharmonicity * (double)inharmonicity);
    const float base = (1.0f / length) * sqrtf(tension / mass);
    for (int h = 0; h < n; ++h)
        t->frequencies[h] =
            (double)(((float)(h * h) * e2 + 1.0f) * (base * (float)(h + 1) * MODE_PI_F));
    const float step = 1.0f / (float)(n + 1);
    for (int p = 0; p < n; ++p)
        for (int h = 0; h < n; ++h)
            t->shapes[p * n + h] = (double)sinf((float)(p + 1) * step * (float)(h + 1) * MODE_PI_F);
    return mode_table_finish(t, (double)mass, (double)damping, true, true);
}

// A rectangle with simply supported edges on an interior m x m grid, m the rounded root of the
// requested count; the modes sorted by frequency below the sort bound.
static t_mode_table *rectangle_modes(int requested, float length, float width, float constant,
                                     float mass, float damping, bool plate)
{
    if (requested < 1)
        return nullptr;
    const int m = (int)(sqrtf((float)requested) + 0.5f);
    const int n = m * m;
    const float geometry[4] = {length, width, constant, mass};
    t_mode_table *t = mode_table_new(n, 4, geometry);
    if (t == nullptr)
        return nullptr;
    if (!mode_table_arrays(t))
    {
        mode_table_free(t);
        return nullptr;
    }
    const float along_a = MODE_PI_F / length, along_b = MODE_PI_F / width;
    const double root = plate ? (double)sqrtf(constant / mass) : 0.0;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= m; ++j)
        {
            const double kb = (double)along_b * j, ka = (double)along_a * i;
            const double k2 = kb * kb + ka * ka;
            t->frequencies[(i - 1) * m + (j - 1)] =
                plate ? k2 * root : sqrt((double)(constant / mass) * k2);
        }
    double *x = t->shapes;
    for (int px = 1; px <= m; ++px)
        for (int py = 1; py <= m; ++py)
            for (int i = 1; i <= m; ++i)
                for (int j = 1; j <= m; ++j)
                    x[((px - 1) * m + (py - 1)) * n + (i - 1) * m + (j - 1)] =
                        sin(M_PI * i * px / (m + 1)) * sin(M_PI * j * py / (m + 1));
    for (int k = 0; k < n; ++k)
    {
        double lowest = MODE_SORT_BOUND;
        int found = -1;
        for (int p = k; p < n; ++p)
            if (t->frequencies[p] < lowest)
            {
                lowest = t->frequencies[p];
                found = p;
            }
        if (found < 0)
            continue;
        const double w = t->frequencies[k];
        t->frequencies[k] = t->frequencies[found];
        t->frequencies[found] = w;
        for (int q = 0; q < n; ++q)
        {
            const double v = x[q * n + k];
            x[q * n + k] = x[q * n + found];
            x[q * n + found] = v;
        }
    }
    return mode_table_finish(t, (double)mass, (double)damping, false, false);
}

t_mode_table *compute_plate_modes(int requested, float length, float width, float stiffness,
                                  float mass, float damping)
{
    return rectangle_modes(requested, length, width, stiffness, mass, damping, true);
}

t_mode_table *compute_membrane_modes(int requested, float length, float width, float tension,
                                     float mass, float damping)
{
    return rectangle_modes(requested, length, width, tension, mass, damping, false);
}
