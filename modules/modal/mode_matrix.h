// Dense square matrices of doubles (row-major, element (r, c) at r * n + c) for the mode solvers.
// Every result is a fresh zeroed block the caller frees with free(). An allocation that fails gives
// no result (null), and an operation given a null operand gives none either, so a chain of products
// is checked once at its end.
#pragma once

extern "C"
{
    double *matrix_alloc(int n);
    double *vector_alloc(int n);
    float *float_vector_alloc(int n);
    double *matrix_mul(const double *a, const double *b, int n);
    double *matrix_transpose(const double *a, int n);
    void matrix_transpose_in_place(double *a, int n);
    // (A * B^T) below and on the diagonal; the entries above stay 0.
    double *matrix_mul_transposed_lower(const double *a, const double *b, int n);
    // Lower-triangular L with A = L * L^T, reading only A's lower triangle; no pivoting.
    double *matrix_cholesky(const double *a, int n);
    // Full symmetric inverse of a positive-definite A given by its lower triangle.
    double *matrix_inverse_spd(const double *a, int n);
    void matrix_debug_print(const double *a, const char *label, int n);
}
