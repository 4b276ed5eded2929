/*
 * Supplies the dense linear algebra that mode_table_finish uses to invert a shape matrix. That
 * path multiplies the shapes by their own transpose, factors the product with matrix_cholesky, and
 * has matrix_inverse_spd turn the factor into an inverse. Nothing is shared between calls:
 * operands stay untouched except in matrix_transpose_in_place, and results come from the calloc
 * helpers.
 */
#include "modules/modal/mode_matrix.h"

#include <math.h>
#include <stdlib.h>

double *matrix_alloc(int n)
{
    return n > 0 ? (double *)calloc((size_t)n * (size_t)n, sizeof(double)) : nullptr;
}

double *vector_alloc(int n)
{
    return n > 0 ? (double *)calloc((size_t)n, sizeof(double)) : nullptr;
}

float *float_vector_alloc(int n)
{
    return n > 0 ? (float *)calloc((size_t)n, sizeof(float)) : nullptr;
}

double *matrix_mul(const double *a, const double *b, int n)
{
    double *p = a != nullptr && b != nullptr ? matrix_alloc(n) : nullptr;
    if (p == nullptr)
        return nullptr;
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k)
        {
            // Accumulating with += relies on the zeroed block; this loop order walks rows of b and
            // p contiguously.
            const double f = a[r * n + k];
            for (int c = 0; c < n; ++c)
                p[r * n + c] += f * b[k * n + c];
        }
    return p;
}

double *matrix_transpose(const double *a, int n)
{
    double *t = a != nullptr ? matrix_alloc(n) : nullptr;
    if (t == nullptr)
        return nullptr;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            t[c * n + r] = a[r * n + c];
    return t;
}

void matrix_transpose_in_place(double *a, int n)
{
    // Null passes through quietly, so a product that failed can be handed straight in.
    if (a == nullptr)
        return;
    for (int r = 0; r < n; ++r)
        for (int c = r + 1; c < n; ++c)
        {
            const double v = a[r * n + c];
            a[r * n + c] = a[c * n + r];
            a[c * n + r] = v;
        }
}

double *matrix_mul_transposed_lower(const double *a, const double *b, int n)
{
    double *p = a != nullptr && b != nullptr ? matrix_alloc(n) : nullptr;
    if (p == nullptr)
        return nullptr;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c)
        {
            double s = 0.0;
            // Row c of b stands in for column c of its transpose.
            for (int k = 0; k < n; ++k)
                s += a[r * n + k] * b[c * n + k];
            p[r * n + c] = s;
        }
    return p;
}

double *matrix_cholesky(const double *a, int n)
{
    double *l = a != nullptr ? matrix_alloc(n) : nullptr;
    if (l == nullptr)
        return nullptr;
    l[0] = sqrt(a[0]);
    for (int r = 1; r < n; ++r)
        l[r * n] = a[r * n] * (1.0 / l[0]);
    for (int c = 1; c < n; ++c)
    {
        // Columns must go left to right, since each subtracts the finished ones. For rows (4, 2)
        // and (2, 5): l00 = 2, l10 = 1, l11 = sqrt(5 - 1) = 2.
        double s = a[c * n + c];
        for (int k = 0; k < c; ++k)
            s -= l[c * n + k] * l[c * n + k];
        l[c * n + c] = sqrt(s);
        const double inverse = 1.0 / l[c * n + c];
        for (int r = c + 1; r < n; ++r)
        {
            double t = a[r * n + c];
            for (int k = 0; k < c; ++k)
                t -= l[r * n + k] * l[c * n + k];
            l[r * n + c] = t * inverse;
        }
    }
    return l;
}

double *matrix_inverse_spd(const double *a, int n)
{
    double *l = matrix_cholesky(a, n);
    double *w = l != nullptr ? matrix_alloc(n) : nullptr;
    if (w == nullptr)
    {
        // Covers both failures, as free accepts a null l.
        free(l);
        return nullptr;
    }
    // Forward substitution builds W, the inverse of L, row by row from the rows above. With L rows
    // (2, 0) and (1, 2), w10 = -(1 * 0.5) / 2 = -0.25.
    for (int r = 0; r < n; ++r)
    {
        w[r * n + r] = 1.0 / l[r * n + r];
        for (int c = 0; c < r; ++c)
        {
            double s = 0.0;
            for (int k = c; k < r; ++k)
                s += l[r * n + k] * w[k * n + c];
            w[r * n + c] = -s / l[r * n + r];
        }
    }
    // The inverse takes the factor's block: W^T * W, symmetric.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c)
        {
            double s = 0.0;
            // Starts at r because W is zero above its diagonal.
            for (int k = r; k < n; ++k)
                s += w[k * n + r] * w[k * n + c];
            l[r * n + c] = s;
            l[c * n + r] = s;
        }
    free(w);
    return l;
}

void matrix_debug_print(const double *, const char *, int) {}
