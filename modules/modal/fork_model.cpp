#include "modules/modal/fork_model.h"

#include "modules/modal/mode_matrix.h"
#include "modules/modal/mode_table.h"

#include <initializer_list>
#include <math.h>
#include <stdlib.h>

bool fork_string_section(float length, float sample_rate, float *omega, float *damping)
{
    t_mode_table *t = compute_string_modes(1, length, 100.0f, 0.01f, 10.0f, 0.0f);
    if (t == nullptr)
        return false;
    double *xt = matrix_transpose(t->shapes, 1);
    double *mx = matrix_mul(t->mass_matrix, t->shapes, 1);
    double *kx = matrix_mul(t->stiffness_matrix, t->shapes, 1);
    double *cx = matrix_mul(t->damping_matrix, t->shapes, 1);
    double *m = matrix_mul(xt, mx, 1), *k = matrix_mul(xt, kx, 1), *c = matrix_mul(xt, cx, 1);
    const bool ok = m != nullptr && k != nullptr && c != nullptr;
    if (ok)
    {
        *omega = (float)sqrt(k[0] / m[0]) / sample_rate;
        *damping = (float)(2.0 * c[0] / m[0]);
    }
    for (double *p : {xt, mx, kx, cx, m, k, c})
        free(p);
    mode_table_free(t);
    return ok;
}

void fork_coefficients(float w, float d, float gain, float *b0, float *a1, float *a2)
{
    const float s = sinf(w) / w;
    const float damped = d * s;
    const float g0 = 1.0f / (1.0f + damped);
    *b0 = gain * s * g0;
    *a1 = -2.0f * cosf(w) * g0;
    *a2 = (1.0f - damped) * g0;
}
