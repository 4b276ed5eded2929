// qel_resonator coefficients: a mode bank's two-pole filters from the decay, tone, impedance
// tilt and pitch, or a tube's delay, fractional read, loop low-pass and reflection.
#include "modules/dsp/fast_exp2.h"
#include "modules/modal/qel_resonator.h"

#include <math.h>
#include <string.h>

#define QEL_OMEGA_LIMIT 2.9845131039619446 // 0.95 pi radians per sample
#define QEL_HALF_PI     1.5707963705062866 // above it a mode's state is not rescaled
// The longest delay whose read point and the five samples of history behind it still lie in the
// line: a longer one would wrap around it and sound at another pitch.
#define QEL_TUBE_MAX_DELAY (QEL_TUBE_LENGTH - 5.25)

// Decay time in seconds from the ramp, tracked by pitch and held to 0.01 ... 250.
static double qel_decay_time(const t_qel_reso_side *side, const t_qel_reso_params *p, double pitch)
{
    const float t =
        side->decay_ramp.current * fast_exp2((float)(p->last_used[QEL_DECAY0_MOD] * pitch));
    return t < 0.01f ? 0.01f : (t > 250.0f ? 250.0f : t);
}

// B's gain against A: the impedance difference in octaves, tracked by B's pitch; 2^-12 lower
// when A drives B.
static double qel_gain_b(const t_qel_resonator *x, double pitch_b)
{
    const double *a = x->params_a.last_used, *b = x->params_b.last_used;
    const double e =
        x->topologie_current == QEL_COUPLED
            ? a[QEL_IMPEDANCE] - 12.0 - b[QEL_IMPEDANCE] +
                  (a[QEL_IMP_MOD] - b[QEL_IMP_MOD]) * pitch_b
            : b[QEL_IMPEDANCE] - a[QEL_IMPEDANCE] + (b[QEL_IMP_MOD] - a[QEL_IMP_MOD]) * pitch_b;
    return fast_exp2((float)e);
}

// One two-pole filter per mode below 0.95 pi (the manual type keeps a last mode clamped there).
// States of modes that stay low are rescaled to the new frequency; the others are cleared when
// the frequency itself moved. B's output weights carry the excitation gains and its gain g_b.
static void qel_modal_coefficients(t_qel_reso_side *side, const t_qel_reso_params *p, double pitch,
                                   bool is_b, double g_b, bool frequency_changed,
                                   const t_qel_block &b)
{
    const double *u = p->last_used;
    const double t = qel_decay_time(side, p, pitch);
    side->pitch_term = pitch * u[QEL_FREQUENCY_MOD];
    const float k_pitch = fast_exp2((float)side->pitch_term);
    const float f0 = fast_exp2((float)(u[QEL_FREQUENCY] + side->pitch_term));
    const double omega0 = (double)(f0 * 1643.80701f) * b.inv_sr;
    const double rho = side->last_omega0 / omega0;
    const int geometry = qel_geometry(p);
    const bool manual = geometry == QEL_MANUAL;
    const int n = qel_resonator_mode_count(geometry, p->quality_current);
    const float tone = (float)u[QEL_TONE];
    const double imp_freq = u[QEL_IMP_FREQ];
    const float base = tone <= 0.0f ? k_pitch : (float)(0.05 * k_pitch);
    double cpl_sum = 0.0, cpl_gain_sum = 0.0;
    int k = 0;
    while (k < n)
    {
        double w = omega0 * side->ratios[k];
        const bool last = w > QEL_OMEGA_LIMIT;
        if (last && !manual)
            break;
        if (last)
            w = QEL_OMEGA_LIMIT;
        const float c = cosf((float)w), s = sinf((float)w);
        const float tilt = (float)pow((double)(float)(base * side->ratios[k]), (double)tone);
        const double d = 6.9000000953674316 / ((double)tilt * t * b.sr);
        const double r = 1.0 / (1.0 + d);
        const double q_base = imp_freq <= 0.0 ? side->ratios[k] : 0.05 * side->ratios[k];
        const float q = (float)pow((double)(float)q_base, (double)(float)-imp_freq);
        const double x = is_b ? r * r * side->exci_gain[k] / ((double)q * b.sr * g_b)
                              : r * r / ((double)q * b.sr);
        side->coef_a1[k] = -2.0 * c * r;
        side->coef_a2[k] = (1.0 - d) * r;
        side->coef_c1[k] = c * x;
        side->coef_c2[k] = -x;
        side->coef_cpl[k] = 0.5 * (1.0 + d) * x;
        cpl_sum += side->coef_cpl[k];
        if (!is_b)
        {
            const double mu = -0.69300001859664917 * w * s;
            side->coef_a1_slope[k] = -2.0 * mu * r;
            side->coef_a1_limit[k] = 1.9999979734420776 * r;
            side->coef_c1_slope[k] = mu * x;
            side->coef_c1_limit[k] = QEL_STATE_GAIN * x;
            side->coef_a1_rest[k] = qel_clamp(side->coef_a1[k], side->coef_a1_limit[k]);
            side->coef_c1_rest[k] = qel_clamp(side->coef_c1[k], side->coef_c1_limit[k]);
            cpl_gain_sum += side->coef_cpl[k] * side->exci_gain[k];
        }
        // A frequency of 0 leaves no finite rescaling: such states start afresh.
        if (side->ratios[k] * side->last_omega0 >= QEL_HALF_PI || w >= QEL_HALF_PI ||
            !isfinite(rho))
        {
            if (frequency_changed || !isfinite(rho))
                side->state_y1[k] = side->state_y2[k] = 0.0;
        }
        else
        {
            const double y1 = rho * side->state_y1[k];
            side->state_y2[k] = y1 - (side->state_y1[k] - side->state_y2[k]);
            side->state_y1[k] = y1;
        }
        ++k;
        if (last)
            break;
    }
    side->active_modes = k;
    for (int j = k; j < n; ++j)
        side->state_y1[j] = side->state_y2[j] = 0.0;
    side->last_omega0 = omega0;
    side->cpl_sum = cpl_sum;
    side->cpl_gain_sum = cpl_gain_sum;
    side->out_gain = is_b ? g_b : 1.0;
}

// Fourth-order fractional delay over the nodes around u in [0, 2).
static void qel_tube_interp(double u, double *w)
{
    const double a = (u - 1.5) * (u - 0.5) / 24.0, o = u - 2.5, h = u + 0.5;
    const double g = (u - 0.5) * h, e = (u - 1.5) * (u - 0.5) / 6.0, t = (u - 1.5) * o;
    if (u < 1.0)
    {
        const double s = u + 1.5;
        const double v[6] = {t * g / 24.0,       e * (-s * o), t * s * h * 0.25,
                             g * (o / 6.0) * -s, s * h * a,    0.0};
        memcpy(w, v, sizeof v);
    }
    else
    {
        const double s = u - 3.5;
        const double v[6] = {0.0,        a * o * s,   (s / 6.0) * t * -h, o * s * 0.25 * g,
                             s * -h * e, t * g / 24.0};
        memcpy(w, v, sizeof v);
    }
}

// The tube's loop: a one-pole low-pass, the reflection that gives the decay, and the two lines
// aimed at the delay of half (all harmonics) or a quarter (odd harmonics) of a period.
static void qel_tube_coefficients(t_qel_reso_side *side, const t_qel_reso_params *p, double pitch,
                                  bool is_b, double g_b, const t_qel_block &b)
{
    const double *u = p->last_used;
    const double t = qel_decay_time(side, p, pitch);
    side->pitch_term = pitch * u[QEL_FREQUENCY_MOD];
    const double f = (double)fast_exp2((float)(u[QEL_FREQUENCY] + side->pitch_term)) * 261.619995;
    const double l = fast_exp2((float)((u[QEL_TONE] + 1.0) * 2.0));
    const double w = b.two_pi_sr * f * l;
    const double q = 1.0 / (1.0 + w);
    side->coef_a1[0] = -q;
    side->tube_lp_gain = w * q;
    side->coef_c1[0] = w * q * q;
    const bool all = qel_geometry(p) == QEL_TUBE_ALL;
    double d = b.sr / ((all ? 2.0 : 4.0) * f);
    if (!(d < QEL_TUBE_MAX_DELAY))
        d = QEL_TUBE_MAX_DELAY;
    const float loss = (float)pow(10.0, (double)(float)(-6.0 * d / (t * b.sr)));
    side->tube_reflection = all ? -(double)loss : (double)loss;
    const int j = (int)floor(d - 0.75);
    side->read_1 = (side->write_1 - j) & QEL_TUBE_MASK;
    side->read_2 = (side->write_2 - j) & QEL_TUBE_MASK;
    for (int i = 0; i < 5; ++i)
        side->tube_history[i + 1] = side->tube_line_1[(side->read_1 - 1 - i) & QEL_TUBE_MASK];
    qel_tube_interp(2.0 * (d - 0.75 - j), side->tube_interp);
    side->cpl_sum = is_b ? 0.00025 / g_b : 0.00025;
    side->cpl_gain_sum = 0.00025;
    side->out_gain = is_b ? g_b : 1.0;
}

void qel_resonator_coefficients(t_qel_resonator *x, bool is_b, double pitch, bool frequency_changed,
                                const t_qel_block &b)
{
    t_qel_reso_side *side = is_b ? &x->side_b : &x->side_a;
    const t_qel_reso_params *p = is_b ? &x->params_b : &x->params_a;
    const double g_b = is_b ? qel_gain_b(x, pitch) : 1.0;
    if (qel_is_tube(qel_geometry(p)))
        qel_tube_coefficients(side, p, pitch, is_b, g_b, b);
    else
        qel_modal_coefficients(side, p, pitch, is_b, g_b, frequency_changed, b);
}
