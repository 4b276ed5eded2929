// qel_resonator per sample: the two resonators in the chosen topology.
#include "modules/modal/qel_resonator.h"

#include <string.h>

// Two modes side by side in one vector; sums run in several partial sums so that an addition need
// not wait for the one before.
typedef double t_qel_pair __attribute__((vector_size(16)));

static inline t_qel_pair qel_load(const double *p)
{
    t_qel_pair v;
    memcpy(&v, p, sizeof v);
    return v;
}

static inline void qel_store(double *p, t_qel_pair v)
{
    memcpy(p, &v, sizeof v);
}

// One pass of a tube: the line-1 input, the fractional read with its history, the low-pass and
// reflection into line 2; every index moves on by one.
static void qel_tube_step(t_qel_reso_side *side, double drive)
{
    double *line_1 = side->tube_line_1, *line_2 = side->tube_line_2, *h = side->tube_history;
    line_1[side->write_1] = QEL_STATE_GAIN * drive - line_2[side->read_2];
    const double newest = line_1[side->read_1];
    const double *w = side->tube_interp;
    const double v =
        w[0] * newest + w[1] * h[1] + w[2] * h[2] + w[3] * h[3] + w[4] * h[4] + w[5] * h[5];
    for (int i = 4; i >= 1; --i)
        h[i + 1] = h[i];
    h[1] = newest;
    line_2[side->write_2] =
        (side->coef_c1[0] * side->tube_lp_state + side->tube_lp_gain * v) * side->tube_reflection;
    side->tube_lp_state = v - side->coef_a1[0] * side->tube_lp_state;
    side->write_1 = (side->write_1 + 1) & QEL_TUBE_MASK;
    side->read_1 = (side->read_1 + 1) & QEL_TUBE_MASK;
    side->read_2 = (side->read_2 + 1) & QEL_TUBE_MASK;
    side->write_2 = (side->write_2 + 1) & QEL_TUBE_MASK;
}

// Without pitch modulation A's coefficients are the ones held to their limits at the last
// computation.

// Sum over n modes of c1 y1 + c2 y2.
static double qel_weighted_sum(const double *c1, const double *c2, const t_qel_reso_side *side,
                               int n)
{
    const double *y1 = side->state_y1, *y2 = side->state_y2;
    t_qel_pair s = {0.0, 0.0}, t = {0.0, 0.0};
    int k = 0;
    for (; k + 3 < n; k += 4)
    {
        s += qel_load(c1 + k) * qel_load(y1 + k) + qel_load(c2 + k) * qel_load(y2 + k);
        t += qel_load(c1 + k + 2) * qel_load(y1 + k + 2) +
             qel_load(c2 + k + 2) * qel_load(y2 + k + 2);
    }
    s += t;
    for (; k + 1 < n; k += 2)
        s += qel_load(c1 + k) * qel_load(y1 + k) + qel_load(c2 + k) * qel_load(y2 + k);
    double even = s[0];
    if (k < n)
        even += c1[k] * y1[k] + c2[k] * y2[k];
    return even + s[1];
}

// A's pre-output: its modes through the pitch-modulated output weights.
static double qel_output_a(const t_qel_reso_side *a, double mod)
{
    const int n = a->active_modes;
    if (mod == 0.0)
        return qel_weighted_sum(a->coef_c1_rest, a->coef_c2, a, n);
    double s0 = 0.0, s1 = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const double c1 = qel_clamp(a->coef_c1[k] + a->coef_c1_slope[k] * mod, a->coef_c1_limit[k]);
        ((k & 1) ? s1 : s0) += c1 * a->state_y1[k] + a->coef_c2[k] * a->state_y2[k];
    }
    return s0 + s1;
}

static double qel_output_b(const t_qel_reso_side *b)
{
    return qel_weighted_sum(b->coef_c1, b->coef_c2, b, b->active_modes);
}

// One mode of A driven by i; adds its output with the unmodulated weights to *out, all but the
// direct share of i.
static inline void qel_mode_a(t_qel_reso_side *a, int k, double a1, double i, double *out)
{
    const double y1 = a->state_y1[k], y2 = a->state_y2[k];
    *out += a->coef_c1[k] * y1 + a->coef_c2[k] * y2;
    a->state_y1[k] = QEL_STATE_GAIN * i - a->coef_a2[k] * y2 - a1 * y1;
    a->state_y2[k] = y1;
}

// A's modes driven by their share of the force less the coupling e; returns their output with
// the unmodulated weights (used outside the coupled topology). The modes' direct shares of their
// drives add up to cpl_gain_sum force - cpl_sum e, taken once instead of per mode.
static double qel_update_a(t_qel_reso_side *a, double force, double e, double mod)
{
    const int n = a->active_modes;
    const double *g = a->exci_gain;
    double o0 = 0.0, o1 = 0.0;
    int k = 0;
    if (mod == 0.0)
    {
        double *y1 = a->state_y1, *y2 = a->state_y2;
        const t_qel_pair f = {force, force}, ev = {e, e};
        const t_qel_pair gain = {QEL_STATE_GAIN, QEL_STATE_GAIN};
        t_qel_pair o = {0.0, 0.0};
        for (; k + 1 < n; k += 2)
        {
            const t_qel_pair i = qel_load(g + k) * f - ev;
            const t_qel_pair old1 = qel_load(y1 + k), old2 = qel_load(y2 + k);
            o += qel_load(a->coef_c1 + k) * old1 + qel_load(a->coef_c2 + k) * old2;
            qel_store(y1 + k, gain * i - qel_load(a->coef_a2 + k) * old2 -
                                  qel_load(a->coef_a1_rest + k) * old1);
            qel_store(y2 + k, old1);
        }
        o0 = o[0];
        o1 = o[1];
        if (k < n)
            qel_mode_a(a, k, a->coef_a1_rest[k], g[k] * force - e, &o0);
    }
    else
        for (; k < n; ++k)
        {
            const double a1 =
                qel_clamp(a->coef_a1[k] + a->coef_a1_slope[k] * mod, a->coef_a1_limit[k]);
            qel_mode_a(a, k, a1, g[k] * force - e, (k & 1) ? &o1 : &o0);
        }
    return o0 + o1 + (a->cpl_gain_sum * force - a->cpl_sum * e);
}

static void qel_update_b(t_qel_reso_side *b, double drive)
{
    const int n = b->active_modes;
    double *y1 = b->state_y1, *y2 = b->state_y2;
    const double *a1 = b->coef_a1, *a2 = b->coef_a2;
    const double in = QEL_STATE_GAIN * drive;
    const t_qel_pair in2 = {in, in};
    int k = 0;
    for (; k + 1 < n; k += 2)
    {
        const t_qel_pair old = qel_load(y1 + k);
        qel_store(y1 + k, in2 - qel_load(a1 + k) * old - qel_load(a2 + k) * qel_load(y2 + k));
        qel_store(y2 + k, old);
    }
    if (k < n)
    {
        const double old = y1[k];
        y1[k] = in - a1[k] * old - a2[k] * y2[k];
        y2[k] = old;
    }
}

// One output sample of the topology; other topologies are silent and leave every state.
static double qel_render_sample(t_qel_resonator *x, double force, double mod)
{
    const int topologie = x->topologie_current;
    if (topologie < QEL_A_ALONE || topologie > QEL_COUPLED)
        return 0.0;
    t_qel_reso_side *a = &x->side_a, *b = &x->side_b;
    const bool tube_a = qel_is_tube(qel_geometry(&x->params_a));
    const bool tube_b = qel_is_tube(qel_geometry(&x->params_b));
    const bool runs_a = topologie != QEL_B_ALONE, runs_b = topologie != QEL_A_ALONE;
    double s_a = 0.0, s_b = 0.0;
    if (tube_a)
        s_a = -2.0 * a->cpl_sum * a->tube_line_2[a->read_2];
    else if (topologie == QEL_COUPLED)
        s_a = qel_output_a(a, mod);
    if (runs_b)
        s_b = tube_b ? -2.0 * b->cpl_sum * b->tube_line_2[b->read_2] : qel_output_b(b);
    double g = force, e = 0.0;
    if (topologie == QEL_COUPLED)
    {
        g = (a->cpl_gain_sum * force + s_a - a->cpl_sum * s_b) / (a->cpl_sum * b->cpl_sum + 1.0);
        s_b += g * b->cpl_sum;
        e = s_b;
    }
    else if (runs_b)
        s_b += force * b->cpl_sum;
    double o_a = 0.0;
    if (runs_a)
    {
        if (tube_a)
        {
            qel_tube_step(a, force - e);
            o_a = s_a + (force - e) * a->cpl_sum;
        }
        else
            o_a = qel_update_a(a, force, e, mod);
    }
    if (runs_b)
    {
        if (tube_b)
            qel_tube_step(b, g);
        else
            qel_update_b(b, g);
    }
    const double g_a = a->out_gain, g_b = b->out_gain;
    switch (topologie)
    {
        case QEL_A_ALONE:
            return o_a * 3000.0 * g_a;
        case QEL_B_ALONE:
            return s_b * 3000.0 * g_b;
        case QEL_PARALLEL:
            return (o_a + s_b) * 3000.0 * g_a * g_b / (g_a + g_b);
        default:
            return s_b * 6000000.0 * g_b;
    }
}

void qel_resonator_render(t_qel_resonator *x, const double *force, const double *mod, double *out,
                          int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = qel_render_sample(x, force[i], mod[i]);
}
