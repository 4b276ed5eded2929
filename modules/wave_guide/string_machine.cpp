// String machine: a wave-guide string of two travelling-wave rings with a fractional read, a
// dispersion all-pass, a loop low-pass and a loss gain, excited at one point (direct force,
// plectrum, hammer, pressed hammer or bow), optionally damped by a resting damper and terminated
// by a finger on an anvil, and heard through a pickup with a 20 Hz DC blocker.
//   inputs: 1 gate, 2 velocity (the direct exciter's force), 3 pitch, 4 key pitch (octaves above
//   523.24 Hz); output 1 the string, outputs 2 and 3 silent
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/wave_guide/creators.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <istream>
#include <math.h>
#include <ostream>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define SM_LINE_SIZE 2048
#define SM_LINE_MASK (SM_LINE_SIZE - 1)
#define SM_GRAVITY   9.81
#define SM_BASE_HZ   523.24
// Lengths and distances are held below this before they become ints; the rings wrap them anyway.
#define SM_MAX_SAMPLES 1.0e9

typedef ModulatableParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>> t_sm_mexp;
typedef ModulatableParameter<Parameter_T<LinearDriver, ParameterFloatValue>> t_sm_mlin;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_sm_exp;
typedef Parameter_T<ExponentialDriver, ParameterFloatZeroValue> t_sm_expz;

enum
{
    SM_DIRECT = 0,
    SM_PLECTRUM = 1,
    SM_HAMMER = 2,
    SM_PRESSED_HAMMER = 3,
    SM_BOW = 4
};

enum
{
    SM_NO_EVENT,
    SM_NOTE_ON,
    SM_NOTE_OFF,
    SM_HELD,
    SM_IDLE
};

typedef struct t_string_machine
{
    t_module module; // engine header; first, so the engine frees the whole block
    double sample_rate;
    double line_a[SM_LINE_SIZE];
    double line_b[SM_LINE_SIZE];
    int32_t base_length;
    int32_t exciter_distance;
    int32_t read_a, read_b, write;
    int32_t exciter_a, exciter_b, damper_a, damper_b, pickup_a, pickup_b;
    float loss_gain, loss_target, loss_step;
    int32_t loss_ramp;
    uint8_t note_active;
    double impedance;
    double gravity;
    double rate;
    double weights[5];
    double lowpass_state;
    int32_t exciter_type; // internal numbering
    uint8_t exciter_on;
    double plectrum_position, plectrum_contact, plectrum_felt;
    double hammer_position, hammer_velocity, hammer_predicted, hammer_contact;
    double plectrum_compliance;
    double hammer_compliance;
    double bow_force_state;
    float fx, sx, vx; // exciter scales of the sounding note
    uint8_t finger_active, termination_on;
    double finger_position, anvil_position, finger_memory;
    double finger_k, finger_m, anvil_k;
    double gravity_per_sample; // g / rate at construction
    uint8_t damper_active, damper_on, damper_gated;
    double damper_position_state, damper_velocity_state, damper_predicted, damper_contact;
    double damper_k, damper_m, damper_r, damper_compliance;
    double lowpass_a, lowpass_b;
    double previous_allpass;
    double allpass_memory;
    double allpass_coefficient;
    double previous_interpolated;
    double highpass_gain, highpass_feedback;
    double previous_pickup, highpass_state, feedback_term;
    double phase_compensation;
    uint8_t model_dirty;
    uint8_t exciter_position_abs, damper_position_abs, pickup_on;
    double sign[140]; // +1 or -1 for the kbd and vel parameters, by parameter id
    t_sm_mexp string_decay_up;
    t_sm_expz string_decay_factor, string_decay_kbd;
    t_sm_expz fx_kbd, fx_vel, sx_kbd, sx_vel, vx_kbd, vx_vel;
    t_sm_exp hammer_mass, hammer_stiffness, hammer_velocity_param, hammer_coefficient,
        hammer_damping;
    t_sm_exp plectrum_velocity, plectrum_protrusion, plectrum_stiffness, plectrum_damping;
    t_sm_exp bow_force, bow_vc, bow_velocity;
    t_sm_exp finger_mass;
    t_sm_expz finger_mass_kbd, finger_mass_vel;
    t_sm_exp finger_stiffness, finger_offset, anvil_stiffness, anvil_offset;
    t_sm_exp damper_mass;
    t_sm_expz damper_mass_kbd;
    t_sm_exp damper_stiffness;
    t_sm_expz damper_stiffness_kbd;
    t_sm_exp damper_velocity;
    t_sm_expz damper_velocity_kbd;
    t_sm_exp damper_coefficient, damper_damping, damper_position;
    t_sm_expz damper_position_kbd, damper_position_vel;
    t_sm_mexp excitator_position;
    t_sm_expz excitator_position_kbd, excitator_position_vel;
    t_sm_mexp pickup_position, string_cutoff;
    t_sm_expz string_cutoff_kbd;
    t_sm_mlin inharmonicity;
    Parameter *by_order[46];
    int (*default_set_parameter)(t_module *m, t_message *message);
    int (*default_get_parameter)(t_module *m, int id, t_message *out);
    uint8_t mode;
} t_string_machine;

static const int sm_internal_to_external[5] = {4, 3, 1, 2, 0};

static int sm_external_to_internal(int v)
{
    switch (v)
    {
        case 0:
            return SM_BOW;
        case 1:
            return SM_HAMMER;
        case 2:
            return SM_PRESSED_HAMMER;
        case 3:
            return SM_PLECTRUM;
        default:
            return SM_DIRECT;
    }
}

static int sm_legacy_to_internal(int v)
{
    switch (v)
    {
        case 0:
            return SM_BOW;
        case 1:
            return SM_HAMMER;
        case 2:
            return SM_PLECTRUM;
        case 3:
            return SM_PRESSED_HAMMER;
        default:
            return SM_DIRECT;
    }
}

static int sm_external_type(const t_string_machine *x)
{
    return x->exciter_type >= 0 && x->exciter_type <= 4 ? sm_internal_to_external[x->exciter_type]
                                                        : 0;
}

static Parameter *sm_param(t_string_machine *x, int id)
{
    for (Parameter *p : x->by_order)
        if (p->getIndex() == id)
            return p;
    return nullptr;
}

// Sign ids are their parameter's id + 1.
static bool sm_is_sign(int id)
{
    switch (id)
    {
        case 4:
        case 7:
        case 32:
        case 35:
        case 38:
        case 66:
        case 68:
        case 93:
        case 95:
        case 103:
        case 105:
        case 129:
        case 131:
        case 133:
        case 135:
        case 137:
        case 139:
            return true;
        default:
            return false;
    }
}

static uint8_t *sm_switch(t_string_machine *x, int id)
{
    switch (id)
    {
        case 11:
            return &x->exciter_on;
        case 44:
            return &x->damper_on;
        case 45:
            return &x->damper_gated;
        case 63:
            return &x->termination_on;
        case 91:
            return &x->exciter_position_abs;
        case 101:
            return &x->damper_position_abs;
        case 107:
            return &x->pickup_on;
        default:
            return nullptr;
    }
}

// Parameters that divide the loop's arithmetic, with their minima: their ranges are positive, so
// a value at or below 0 from a state text or a plain-value message is raised to the minimum.
static float sm_positive_minimum(int id)
{
    switch (id)
    {
        case 5:
            return 200.0f;
        case 16:
            return 0.00001f;
        case 17:
        case 50:
        case 69:
        case 80:
            return 1000.0f;
        case 33:
            return 10000.0f;
        case 18:
        case 19:
        case 20:
        case 36:
        case 39:
        case 42:
        case 48:
        case 56:
        case 64:
            return 0.01f;
        case 30:
            return 0.0001f;
        case 52:
        case 57:
        case 58:
            return 0.001f;
        default:
            return 0.0f;
    }
}

static void sm_hold_positive(Parameter *p)
{
    const float minimum = sm_positive_minimum(p->getIndex());
    if (minimum > 0.0f && !(p->getValue() > 0.0f))
        p->setValue(minimum);
}

static bool sm_passed_on(int id)
{
    return (id >= 16 && id <= 18) || id == 42 || (id >= 48 && id <= 50) || (id >= 56 && id <= 58);
}

static bool sm_marks_dirty(int id)
{
    return (id >= 30 && id <= 39) || id == 44 || id == 45 || (id >= 63 && id <= 69) || id == 80;
}

// The current exciter's n-th control (1 to 3); none for the direct exciter.
static t_sm_exp *sm_control(t_string_machine *x, int n)
{
    switch (x->exciter_type)
    {
        case SM_PLECTRUM:
        {
            t_sm_exp *c[] = {&x->plectrum_protrusion, &x->plectrum_stiffness,
                             &x->plectrum_velocity};
            return c[n - 1];
        }
        case SM_HAMMER:
        case SM_PRESSED_HAMMER:
        {
            t_sm_exp *c[] = {&x->hammer_mass, &x->hammer_stiffness, &x->hammer_velocity_param};
            return c[n - 1];
        }
        case SM_BOW:
        {
            t_sm_exp *c[] = {&x->bow_force, &x->bow_vc, &x->bow_velocity};
            return c[n - 1];
        }
        default:
            return nullptr;
    }
}

static void sm_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

static double sm_allpass_from(double h)
{
    return h < 0.0 ? 0.0 : (1.0 - (h + 1.0)) / ((h + 1.0) + 1.0);
}

static double sm_modulation(const ModulatableParameterInterface &p)
{
    return p.autoModulator.ramp.current;
}

static double sm_samples(double v)
{
    if (!(v == v))
        return 0.0;
    return v > SM_MAX_SAMPLES ? SM_MAX_SAMPLES : (v < -SM_MAX_SAMPLES ? -SM_MAX_SAMPLES : v);
}

static int sm_trunc(double v)
{
    return parameter_math::truncToInt(sm_samples(v));
}

// Newton's method on F = K x^2 for the compression x = x0 + c F (c < 0).
static double sm_contact(double x0, double c, double K, double F)
{
    for (int i = 0; i < 101; ++i)
    {
        const double xc = x0 + c * F;
        double delta, next;
        if (xc > 0.0)
        {
            delta = (K * xc * xc - F) / (2.0 * K * c * xc - 1.0);
            next = F - delta;
        }
        else
        {
            next = 0.0;
            delta = F;
        }
        F = next;
        if (fabs(delta) <= 0.0099999997764825821)
            break;
    }
    return F;
}

// Lagrange weights on the nodes -1.5, -0.5, 0.5, 1.5, 2.5 at t, and read B behind read A by
// the returned whole number of samples.
static int sm_fractional_read(t_string_machine *x, double extra)
{
    const int ni = (int)floor(extra);
    const double t = extra - ni;
    x->weights[0] = (t + 0.5) * (t - 0.5) * (t - 1.5) * (t - 2.5) / 24.0;
    x->weights[1] = -(t + 1.5) * (t - 0.5) * (t - 1.5) * (t - 2.5) / 6.0;
    x->weights[2] = (t + 1.5) * (t + 0.5) * (t - 1.5) * (t - 2.5) / 4.0;
    x->weights[3] = -(t + 1.5) * (t + 0.5) * (t - 0.5) * (t - 2.5) / 6.0;
    x->weights[4] = (t + 1.5) * (t + 0.5) * (t - 0.5) * (t - 1.5) / 24.0;
    x->read_b = (int32_t)(((unsigned)x->read_a - (unsigned)ni) & SM_LINE_MASK);
    return ni;
}

// Whether two samples are the same number to the bit (so -0 and 0 differ, and NaN never matches).
static bool sm_same_bits(double a, double b)
{
    uint64_t i, j;
    memcpy(&i, &a, sizeof i);
    memcpy(&j, &b, sizeof j);
    return i == j && a == a;
}

static double sm_scaled(const t_string_machine *x, const t_sm_expz &p, double by)
{
    return by * p.getValue() * x->sign[p.getIndex()];
}

static float sm_scale(const t_string_machine *x, const t_sm_expz &kbd, const t_sm_expz &vel,
                      float p, float v)
{
    return fast_exp2(p * kbd.getValue() * (float)x->sign[kbd.getIndex()] +
                     v * vel.getValue() * (float)x->sign[vel.getIndex()]);
}

// The speed at which a gated damper leaves or meets the string at a note's start and end.
static double sm_damper_lift(const t_string_machine *x, double p)
{
    return x->damper_velocity.getValue() *
           fast_exp2((float)sm_scaled(x, x->damper_velocity_kbd, p));
}

// Fills a ring from `from` up to and including `to`, forward.
static void sm_fill(double *line, int from, int to, double value)
{
    unsigned i = (unsigned)from & SM_LINE_MASK;
    const unsigned end = (unsigned)to & SM_LINE_MASK;
    for (int guard = 0; guard < SM_LINE_SIZE; ++guard)
    {
        line[i] = value;
        if (i == end)
            break;
        i = (i + 1u) & SM_LINE_MASK;
    }
}

static float sm_decay_target(const t_string_machine *x, float pitch, float factor)
{
    const float up =
        fast_exp2((float)sm_modulation(x->string_decay_up)) * x->string_decay_up.getValue() *
        fast_exp2(pitch *
                  (x->string_decay_kbd.getValue() * (float)x->sign[x->string_decay_kbd.getIndex()] +
                   1.0f));
    const float exponent = -0.015f * factor / up;
    return (float)pow(10.0, (double)exponent);
}

static void sm_loss_ramp(t_string_machine *x, float target, int length)
{
    x->loss_target = target;
    if (length > 0)
    {
        x->loss_ramp = length;
        x->loss_step = (target - x->loss_gain) / (float)length;
    }
    else
    {
        x->loss_ramp = 0;
        x->loss_gain = target;
    }
}

static void sm_finger_constants(t_string_machine *x, double k, double v)
{
    x->finger_k = x->finger_stiffness.getValue() * fast_exp2((float)k);
    const double mf =
        x->finger_mass.getValue() * fast_exp2((float)(sm_scaled(x, x->finger_mass_kbd, k) +
                                                      sm_scaled(x, x->finger_mass_vel, v)));
    x->finger_m = mf > 100.0 ? 100.0 : mf;
    x->anvil_k = x->anvil_stiffness.getValue() * fast_exp2((float)k);
}

static void sm_note_on(t_string_machine *x, double p, double k, double v)
{
    const double fs = x->rate, Z = x->impedance, g = x->gravity;
    const double cg = 0.5 / (Z * fs);
    const double cutoff = x->string_cutoff.getValue() *
                          fast_exp2((float)sm_modulation(x->string_cutoff)) *
                          fast_exp2((float)sm_scaled(x, x->string_cutoff_kbd, k));
    const double omega = cutoff * 6.2832 / fs;
    x->lowpass_a = omega / (omega + 2.0);
    x->lowpass_b = (omega - 2.0) / (omega + 2.0);
    const double theta = 1643.8055828763172 * fast_exp2((float)k) / fs;
    const double phi_lp = atan(theta / omega);
    const double hi =
        (x->inharmonicity.getValue() + sm_modulation(x->inharmonicity)) / fast_exp2((float)k);
    const double c = hi >= 0.0 ? -hi / (2.0 + hi) : 0.0;
    x->allpass_coefficient = c;
    const double phi_ap = atan(sin(theta) * c / (cos(theta) * c + 1.0));
    x->damper_active = x->damper_on;
    x->finger_active = x->termination_on;
    const double pc = phi_lp / theta + 2.5 - 2.0 * phi_ap / theta;
    x->phase_compensation = pc;

    const double m = p > k ? p : k;
    double L = sm_samples(fs / (fast_exp2((float)m) * SM_BASE_HZ) - 0.5 * pc);
    if (!(L >= 4.0))
        L = 4.0;
    x->base_length = (int32_t)L;
    const int half = x->base_length / 2;
    const double reference = fs * 0.0019111689065510261 - 0.5 * pc; // the 523.24 Hz string

    const double exciter_base = x->excitator_position.getValue() *
                                fast_exp2((float)sm_modulation(x->excitator_position)) *
                                (x->exciter_position_abs != 0 ? reference : L);
    const int d =
        sm_trunc(exciter_base * fast_exp2((float)(sm_scaled(x, x->excitator_position_kbd, m) +
                                                  sm_scaled(x, x->excitator_position_vel, v))));
    if (d < half)
        x->exciter_distance = d < 1 ? 1 : d;
    else
        x->exciter_distance = x->base_length < 4 ? 1 : half - 1;

    const double damper_base = x->damper_position_abs != 0 ? reference : L;
    int dd = sm_trunc(x->damper_position.getValue() * damper_base *
                      fast_exp2((float)(sm_scaled(x, x->damper_position_kbd, m) +
                                        sm_scaled(x, x->damper_position_vel, m))));
    dd = dd < 1 ? 1 : (dd > half ? half : dd);

    int dp = sm_trunc(x->pickup_position.getValue() *
                      fast_exp2((float)sm_modulation(x->pickup_position)) * L);
    if (dp == dd)
        dp = half == dd + 1 ? dd - 1 : dd + 1;
    dp = dp < 1 ? 1 : (dp > half ? half : dp);

    const unsigned W = (unsigned)x->write;
    x->exciter_a = (int32_t)((W - (unsigned)x->exciter_distance) & SM_LINE_MASK);
    x->pickup_b = (int32_t)((W - (unsigned)dp) & SM_LINE_MASK);
    x->read_a = (int32_t)((W - (unsigned)x->base_length) & SM_LINE_MASK);
    x->exciter_b = (int32_t)(((unsigned)x->read_a + (unsigned)x->exciter_distance) & SM_LINE_MASK);
    x->pickup_a = (int32_t)(((unsigned)x->read_a + (unsigned)dp) & SM_LINE_MASK);
    const int32_t new_damper_a = (int32_t)(((unsigned)x->read_a + (unsigned)dd) & SM_LINE_MASK);
    const int32_t new_damper_b = (int32_t)((W - (unsigned)dd) & SM_LINE_MASK);

    double extra = 2.0 * (fs / (fast_exp2((float)p) * SM_BASE_HZ) - 0.5 * pc - x->base_length);
    extra = sm_samples(extra > 0.0 ? extra : 0.0);
    sm_fractional_read(x, extra);

    const float q = sm_decay_target(x, (float)k, 1.0f);
    double W0 = 0.0;
    if (new_damper_a != x->damper_a || new_damper_b != x->damper_b || x->model_dirty != 0)
    {
        x->loss_gain = x->loss_target = q;
        x->loss_ramp = 0;
        double S0 = 0.0;
        if (x->damper_active != 0)
        {
            x->damper_k = x->damper_stiffness.getValue() *
                          fast_exp2((float)sm_scaled(x, x->damper_stiffness_kbd, k));
            x->damper_m =
                x->damper_mass.getValue() * fast_exp2((float)sm_scaled(x, x->damper_mass_kbd, k));
            x->damper_r = x->damper_damping.getValue();
            x->damper_compliance =
                -(cg + 1.0 / (fs * x->damper_r + 80.0) + 1.0 / (x->damper_m * fs * fs));
            const double f = g * (0.5 / Z) * x->damper_m;
            double b, q2, den = 2.002706037274038e-05;
            if (q >= 1.0f)
            {
                b = 1.0013580322265625e-05;
                q2 = -0.99999;
            }
            else if (q <= -1.0f)
            {
                b = 1.99999;
                q2 = 0.99999;
            }
            else
            {
                b = 1.0 - q;
                q2 = -(double)q;
                den = 1.0 - (double)q * q;
            }
            W0 = b * f / den;
            S0 = q2 * b * f / den;
            const double rest = sqrt(f * 2.0 * Z / x->damper_k);
            x->damper_contact = 0.0;
            x->damper_velocity_state = 0.0;
            x->damper_predicted = rest;
            x->damper_position_state = f * 2.0 * Z * 0.0125 + rest;
        }
        x->previous_allpass = W0;
        x->allpass_memory = W0 - c * W0;
        x->lowpass_state = x->lowpass_b * W0;
        sm_fill(x->line_a, x->read_a, new_damper_a, W0);
        sm_fill(x->line_a, new_damper_a + 1, x->write, S0);
        sm_fill(x->line_b, x->read_b - 4, new_damper_b, W0);
        sm_fill(x->line_b, new_damper_b + 1, x->write, S0);
        x->previous_pickup = x->pickup_on != 0 ? W0 + S0 : W0;
        x->feedback_term = 0.0;
        x->model_dirty = 0;
        x->damper_a = new_damper_a;
        x->damper_b = new_damper_b;
        if (x->finger_active != 0)
        {
            sm_finger_constants(x, k, v);
            x->finger_position = sqrt(g * x->finger_m / x->finger_k);
            x->anvil_position = sqrt((g * x->finger_m + 2.0 * Z * W0) / x->anvil_k);
            x->finger_memory = 0.0;
        }
        return;
    }
    sm_loss_ramp(x, q, (int)(fs * 0.001));
    x->allpass_memory = x->previous_interpolated - c * x->previous_allpass;
    x->lowpass_state *= x->lowpass_b;
    x->feedback_term = x->highpass_state * x->highpass_feedback;
    if (x->finger_active != 0)
        sm_finger_constants(x, k, v);
}

// The finger pressing the string onto the anvil: both contact forces by a 2 x 2 Newton solve.
static double sm_finger(t_string_machine *x, double w, double gain)
{
    const double fs = x->rate, Z = x->impedance, g = x->gravity;
    const double ci = 1.0 / (Z * fs);
    const double Mf = x->finger_m, Kf = x->finger_k, Ka = x->anvil_k;
    const double Pf =
        (x->finger_memory + x->gravity_per_sample - 2.0 * w) / fs + x->finger_position;
    const double Pa = 2.0 * w / fs + x->anvil_position;
    const double lead = (-1.0 - Z / (fs * Mf)) * ci;
    double Ff = g * Mf, Fa = 2.0 * Z * w + g * Mf;
    for (int i = 0; i < 101; ++i)
    {
        const double xf = lead * Ff + ci * Fa + Pf;
        const double xa = ci * Ff - ci * Fa + Pa;
        const double rf = xf > 0.0 ? Kf * xf * xf - Ff : -Ff;
        const double ra = xa > 0.0 ? Ka * xa * xa - Fa : -Fa;
        const double j11 = xf > 0.0 ? 2.0 * Kf * xf * lead - 1.0 : -1.0;
        const double j12 = xf > 0.0 ? 2.0 * Kf * xf * ci : 0.0;
        const double j21 = xa > 0.0 ? 2.0 * Ka * xa * ci : 0.0;
        const double j22 = xa > 0.0 ? -2.0 * Ka * xa * ci - 1.0 : -1.0;
        const double det = j11 * j22 - j12 * j21;
        if (det == 0.0 || !isfinite(det))
            break; // singular: keep the forces reached
        const double df = (rf * j22 - j12 * ra) / det;
        const double da = (j11 * ra - j21 * rf) / det;
        if (!isfinite(df) || !isfinite(da))
            break;
        Ff -= df;
        Fa -= da;
        if (fabs(df) + fabs(da) <= 0.01)
            break;
    }
    x->finger_position = (Fa - (Z / (fs * Mf) + 1.0) * Ff) * ci + Pf;
    x->anvil_position = ci * (Ff - Fa) + Pa;
    x->finger_memory = x->finger_memory + x->gravity_per_sample - Ff / (fs * Mf);
    return (w + (Ff - Fa) / Z) * gain;
}

static void sm_store_taps(t_string_machine *x, int32_t exciter_a, int32_t exciter_b,
                          int32_t damper_a, int32_t damper_b, int32_t pickup_a, int32_t pickup_b,
                          int32_t write)
{
    x->exciter_a = exciter_a;
    x->exciter_b = exciter_b;
    x->damper_a = damper_a;
    x->damper_b = damper_b;
    x->pickup_a = pickup_a;
    x->pickup_b = pickup_b;
    x->write = write;
}

static void string_machine_process(t_module *m, int n)
{
    t_string_machine *x = (t_string_machine *)m;
    const float *gate = module_input(m, 1);
    const float *velocity = module_input(m, 2);
    const float *pitch = module_input(m, 3);
    const float *key = module_input(m, 4);
    float *out = module_output(m, 1);
    double *A = x->line_a, *B = x->line_b;
    const double fs = x->rate, Z = x->impedance, g = x->gravity;
    const double h = 0.5 / Z, cg = 0.5 / (Z * fs);
    const double R_h = x->hammer_damping.getValue();
    const double cj = 1.0 / (80.0 + R_h * fs);
    const double R_p = x->plectrum_damping.getValue();
    const double ck = 1.0 / (80.0 + R_p * fs);
    x->plectrum_compliance = -(cg + ck);
    const double felt_decay = R_p * fs * ck;
    double k_p = x->plectrum_stiffness.getValue() * x->sx;
    double protrusion = x->plectrum_protrusion.getValue() * x->fx;
    protrusion = protrusion > 0.01 ? 0.01 : protrusion;
    double v_p = x->plectrum_velocity.getValue() * x->vx;
    double k_h = x->hammer_stiffness.getValue() * x->sx;
    double m_h = x->hammer_mass.getValue() * x->fx;
    double v_b = x->bow_velocity.getValue() * x->vx;
    double v_c = x->bow_vc.getValue() * x->sx;
    const double fs2 = fs * fs;
    // Gravity's step per sample and per sample squared, falling (g) or lifting (-g).
    const double fall_step = g / fs, fall_step2 = g / fs2;
    const double lift_step = -g / fs, lift_step2 = -g / fs2;
    double damper_d = 1.0 / (80.0 + fs * x->damper_r);
    // The tap positions that advance together, in locals; a note-on places them anew.
    int32_t exciter_a = x->exciter_a, exciter_b = x->exciter_b, damper_a = x->damper_a,
            damper_b = x->damper_b, pickup_a = x->pickup_a, pickup_b = x->pickup_b,
            write = x->write;
    // The fractional read of the last held pitch: an unchanged pitch only moves the read.
    double read_pitch = NAN;
    int read_shift = 0;

    for (int i = 0; i < n; ++i)
    {
        const double p = pitch[i], k = key[i], v = velocity[i];
        const bool high = gate[i] > 0.1f;
        int event;
        if (high && x->note_active == 0)
            event = SM_NOTE_ON;
        else if (!high && x->note_active != 0)
            event = SM_NOTE_OFF;
        else
            event = high ? SM_HELD : SM_IDLE;

        // 1 and 2: gate, pitch and the note-on set-up.
        if (event == SM_NOTE_ON)
        {
            x->note_active = 1;
            sm_store_taps(x, exciter_a, exciter_b, damper_a, damper_b, pickup_a, pickup_b, write);
            sm_note_on(x, p, k, v);
            exciter_a = x->exciter_a;
            exciter_b = x->exciter_b;
            damper_a = x->damper_a;
            damper_b = x->damper_b;
            pickup_a = x->pickup_a;
            pickup_b = x->pickup_b;
            write = x->write;
            read_pitch = NAN; // the note sets the read and the lengths it comes from
            damper_d = 1.0 / (80.0 + fs * x->damper_r);
        }
        else
        {
            if (event == SM_NOTE_OFF)
            {
                x->note_active = 0;
                sm_loss_ramp(x, sm_decay_target(x, (float)p, x->string_decay_factor.getValue()),
                             (int)(fs * 0.008));
            }
            else if (sm_same_bits(p, read_pitch))
                x->read_b = (int32_t)(((unsigned)x->read_a - (unsigned)read_shift) & SM_LINE_MASK);
            else
            {
                double extra = 2.0 * (fs / (fast_exp2((float)p) * SM_BASE_HZ) -
                                      0.5 * x->phase_compensation - x->base_length);
                extra = sm_samples(extra);
                if (!(extra >= -(double)x->exciter_distance))
                    extra = -(double)x->exciter_distance;
                read_shift = sm_fractional_read(x, extra);
                read_pitch = p;
            }
            x->allpass_memory =
                x->previous_interpolated - x->allpass_coefficient * x->previous_allpass;
            x->lowpass_state *= x->lowpass_b;
            x->feedback_term = x->highpass_state * x->highpass_feedback;
        }

        // 3: loss ramp.
        if (x->loss_ramp > 0)
        {
            --x->loss_ramp;
            x->loss_gain += x->loss_step;
        }

        // 4: advance.
        exciter_a = (exciter_a + 1) & SM_LINE_MASK;
        exciter_b = (exciter_b + 1) & SM_LINE_MASK;
        damper_a = (damper_a + 1) & SM_LINE_MASK;
        damper_b = (damper_b + 1) & SM_LINE_MASK;
        pickup_a = (pickup_a + 1) & SM_LINE_MASK;
        pickup_b = (pickup_b + 1) & SM_LINE_MASK;
        write = (write + 1) & SM_LINE_MASK;
        x->read_b = (x->read_b + 1) & SM_LINE_MASK;
        const unsigned W = (unsigned)write;

        // 5: the loop.
        const unsigned rb = (unsigned)x->read_b;
        const double *w = x->weights;
        const double xi = (1e-22 + B[(rb + 1u) & SM_LINE_MASK]) * w[0] +
                          (w[2] * B[(rb - 1u) & SM_LINE_MASK] + w[1] * B[rb]) +
                          w[3] * B[(rb - 2u) & SM_LINE_MASK] + w[4] * B[(rb - 3u) & SM_LINE_MASK];
        const double y = x->allpass_coefficient * xi + x->allpass_memory;
        x->lowpass_state = (x->previous_allpass + y) * x->lowpass_a - x->lowpass_state;
        x->previous_interpolated = xi;
        x->previous_allpass = y;
        A[W] = -(double)x->loss_gain * x->lowpass_state;
        const double heard = A[pickup_a] + B[pickup_b];

        // 6: the note's exciter scales.
        if (event == SM_NOTE_ON)
        {
            x->fx = sm_scale(x, x->fx_kbd, x->fx_vel, (float)p, (float)v);
            x->sx = sm_scale(x, x->sx_kbd, x->sx_vel, (float)p, (float)v);
            x->vx = sm_scale(x, x->vx_kbd, x->vx_vel, (float)p, (float)v);
            k_h = x->hammer_stiffness.getValue() * x->sx;
            m_h = x->hammer_mass.getValue() * x->fx;
            k_p = x->plectrum_stiffness.getValue() * x->sx;
            protrusion = x->plectrum_protrusion.getValue() * x->fx;
            protrusion = protrusion > 0.01 ? 0.01 : protrusion;
            v_p = x->plectrum_velocity.getValue() * x->vx;
            x->bow_force_state = x->bow_force.getValue() * x->fx;
            v_c = x->bow_vc.getValue() * x->sx;
            v_b = x->bow_velocity.getValue() * x->vx;
            x->hammer_compliance = -(cg + cj + 1.0 / (m_h * fs2));
        }

        // 7: the exciter.
        if (x->exciter_on != 0)
        {
            double &ta = A[exciter_a], &tb = B[exciter_b];
            const double a = ta, b = tb;
            double F = 0.0;
            switch (x->exciter_type)
            {
                case SM_DIRECT:
                    F = v;
                    break;
                case SM_PLECTRUM:
                {
                    double &yp = x->plectrum_position, &s = x->plectrum_contact,
                           &r = x->plectrum_felt;
                    if (event == SM_NOTE_ON)
                    {
                        yp = -0.0001;
                        s = 0.0;
                        r = 1e-22;
                    }
                    else if (yp > 1.0)
                    {
                        yp = 1.0;
                        s = 0.0;
                        r = 1e-22;
                    }
                    else
                        r = r * felt_decay + 1e-22;
                    const double moved = yp + v_p / fs;
                    s = (a + b) / fs + s;
                    const double rel = yp + v_p / fs - s;
                    if (rel > 0.0 && rel < protrusion && rel - r > 0.0)
                    {
                        F = sm_contact(rel - r, x->plectrum_compliance, k_p, 0.0);
                        s = s + cg * F;
                        r = ck * F + r;
                    }
                    yp = moved;
                    break;
                }
                case SM_HAMMER:
                case SM_PRESSED_HAMMER:
                {
                    double &yh = x->hammer_position, &u = x->hammer_velocity,
                           &e = x->hammer_predicted, &s = x->hammer_contact;
                    const bool lifted = x->exciter_type == SM_PRESSED_HAMMER &&
                                        (event == SM_NOTE_ON || event == SM_HELD);
                    const double G_fs = lifted ? lift_step : fall_step;
                    const double G_fs2 = lifted ? lift_step2 : fall_step2;
                    if (event == SM_NOTE_ON)
                    {
                        u = x->hammer_velocity_param.getValue() * x->vx;
                        yh = e = -0.0001;
                        s = 0.0;
                    }
                    else if (yh < -1.0 && (x->exciter_type == SM_HAMMER || event == SM_IDLE))
                    {
                        yh = e = -1.0;
                        s = 0.0;
                        u = 0.0;
                    }
                    const double E = u / fs - G_fs2 + yh * 80.0 * cj + e * R_h * fs * cj;
                    s = (a + b) / fs + s;
                    yh = yh + u / fs - G_fs2;
                    u -= G_fs;
                    if (E - s > 0.0)
                    {
                        F = sm_contact(E - s, x->hammer_compliance, k_h, 0.0);
                        e = E - cj * F;
                        s = s + cg * F;
                    }
                    else
                        e = E;
                    yh -= F / (fs * m_h * fs);
                    u -= F / (m_h * fs);
                    break;
                }
                case SM_BOW:
                {
                    double &f = x->bow_force_state;
                    if (event == SM_NOTE_OFF)
                        f = 0.0;
                    const double wv = a + b, K0 = 0.5555555702727522 / Z, fh = f * h;
                    if (f == 0.0 || -f * K0 + (v_b - v_c) > wv)
                        break;
                    double sigma;
                    if (wv < v_b - v_c - fh)
                        sigma = (fh + wv + (v_c - v_b) * 0.9) * 9.999997615814777;
                    else if (wv < v_c + v_b + fh)
                        sigma =
                            (f * v_b / (2.0 * Z * v_c) + wv) * 2.0 * Z * v_c / (2.0 * Z * v_c + f);
                    else if (wv < f * K0 + v_c + v_b)
                        sigma = 9.999997615814777 * (wv - fh - (v_c + v_b) * 0.9);
                    else
                        break;
                    ta = sigma - b;
                    tb = sigma - a;
                    break;
                }
                default:
                    break;
            }
            if (F != 0.0)
            {
                ta += h * F;
                tb += h * F;
            }
        }

        // 8: the damper.
        if (x->damper_active != 0)
        {
            double &yd = x->damper_position_state, &u = x->damper_velocity_state,
                   &e = x->damper_predicted, &s = x->damper_contact;
            const double Md = x->damper_m, Rd = x->damper_r;
            bool falling = false;
            double F0 = g * Md;
            if (x->damper_gated != 0)
            {
                if (event == SM_NOTE_ON)
                {
                    u = -sm_damper_lift(x, p);
                    falling = true;
                }
                else if (event == SM_NOTE_OFF)
                {
                    u = sm_damper_lift(x, p);
                    yd = e = -0.00001;
                    s = 0.0;
                    F0 = 0.0;
                }
                else if (event == SM_HELD)
                {
                    falling = true;
                    F0 = 0.0;
                    if (yd < -1.0)
                    {
                        yd = e = -1.0;
                        s = 0.0;
                        u = 0.0;
                    }
                }
            }
            double &da = A[damper_a], &db = B[damper_b];
            s = (da + db) / fs + s;
            const double G_fs = falling ? fall_step : lift_step;
            const double G_fs2 = falling ? fall_step2 : lift_step2;
            const double D = damper_d;
            const double E = (80.0 * yd + fs * Rd * e) * D + (u / fs - G_fs2);
            double F = 0.0;
            if (E - s > 0.0)
            {
                F = sm_contact(E - s, x->damper_compliance, x->damper_k, F0);
                s = s + cg * F;
                da += h * F;
                db += h * F;
            }
            yd = yd + u / fs - G_fs2 - F / (fs * Md * fs);
            e = E - F * D;
            u = u - G_fs - F / (Md * fs);
        }

        // 9: the termination.
        x->read_a = (x->read_a + 1) & SM_LINE_MASK;
        const double wt = A[x->read_a];
        B[W] = x->finger_active != 0 ? sm_finger(x, wt, x->loss_gain) : -(double)x->loss_gain * wt;

        // 10: the pickup and its DC blocker.
        const double X = x->pickup_on != 0 ? heard : x->lowpass_state;
        const double hp = (X - x->previous_pickup - x->feedback_term) * x->highpass_gain;
        out[i] = (float)(2.0 * hp);
        x->previous_pickup = X;
        x->highpass_state = hp;
    }
    sm_store_taps(x, exciter_a, exciter_b, damper_a, damper_b, pickup_a, pickup_b, write);
}

static void string_machine_tick(t_module *) {}

static void sm_clear_lines(t_string_machine *x)
{
    const int from = (x->read_a - 4) & SM_LINE_MASK;
    sm_fill(x->line_a, from, x->write, 0.0);
    sm_fill(x->line_b, from, x->write, 0.0);
}

static void string_machine_reset(t_module *m)
{
    t_string_machine *x = (t_string_machine *)m;
    x->impedance = 1.0;
    x->gravity = SM_GRAVITY;
    x->rate = x->sample_rate;
    x->weights[0] = 1.0;
    for (int i = 1; i < 5; ++i)
        x->weights[i] = 0.0;
    const double h = x->inharmonicity.getValue() + sm_modulation(x->inharmonicity);
    x->allpass_coefficient = (1.0 - (h + 1.0)) / ((h + 1.0) + 1.0);
    x->previous_interpolated = 0.0;
    x->previous_allpass = 0.0;
    x->read_b = x->read_a;
    x->model_dirty = 1;
    x->damper_active = 0;
    x->finger_active = 0;
    sm_clear_lines(x);
    x->lowpass_state = 0.0;
    x->allpass_memory = 0.0;
    x->previous_pickup = 0.0;
    x->highpass_state = 0.0;
    x->plectrum_position = 1.0;
    x->plectrum_contact = 0.0;
    x->plectrum_felt = 0.0;
    x->hammer_position = x->hammer_predicted = -0.001;
    x->hammer_velocity = 0.0;
    x->hammer_contact = 0.0;
    x->bow_force_state = 0.0;
}

static void string_machine_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0) // the models divide by it
        ((t_string_machine *)m)->sample_rate = (double)rate;
}

static void string_machine_parameter_changed(t_module *m, int id, intptr_t)
{
    t_string_machine *x = (t_string_machine *)m;
    if (id == 8)
    {
        const double h = x->inharmonicity.getValue();
        x->allpass_coefficient = (1.0 - (h + 1.0)) / ((h + 1.0) + 1.0);
    }
}

static int string_machine_set_parameter(t_module *m, t_message *message)
{
    t_string_machine *x = (t_string_machine *)m;
    const int id = message->id;
    if (message->kind == MESSAGE_VALUE)
    {
        if (!isfinite(message->value.f)) // plain values arrive unchecked
            return 0;
        const int result = x->default_set_parameter(m, message);
        if (Parameter *p = sm_param(x, id))
            sm_hold_positive(p);
        if (id == 8)
            x->allpass_coefficient = sm_allpass_from(x->inharmonicity.getValue());
        if (id == 20 && x->mode == 0)
            x->plectrum_damping.updateValue(x->hammer_damping.getValue());
        if (sm_marks_dirty(id))
            x->model_dirty = 1;
        return result;
    }
    float f;
    if (!message_midi_value(message, &f) || id > 139)
        return 0;
    const int v = parameter_math::truncToInt(f);
    if (sm_passed_on(id))
        return x->default_set_parameter(m, message);
    if (Parameter *p = sm_param(x, id))
    {
        p->setMidiValue(v);
        if (id == 8)
            x->allpass_coefficient =
                sm_allpass_from(x->inharmonicity.getValue() + sm_modulation(x->inharmonicity));
        if (id == 20 && x->mode == 0)
            x->plectrum_damping.setMidiValue(v);
    }
    else if (sm_is_sign(id))
        x->sign[id - 1] = v == 1 ? -1.0 : 1.0;
    else if (uint8_t *s = sm_switch(x, id))
        *s = v != 0 ? 1 : 0;
    else if (id == 10)
    {
        x->exciter_type = v >= 0 && v <= 3 ? sm_external_to_internal(v) : SM_DIRECT;
        x->bow_force_state = 0.0;
        for (int reported : {13, 14, 15, 1024})
            sm_report(m, reported);
    }
    else if (id >= 13 && id <= 15)
    {
        if (t_sm_exp *c = sm_control(x, id - 12))
            c->setMidiValue(v);
    }
    if (sm_marks_dirty(id))
        x->model_dirty = 1;
    return 0;
}

static int sm_clamp_midi(int v)
{
    return v < 0 ? 0 : (v > 127 ? 127 : v);
}

static int string_machine_get_parameter(t_module *m, int id, t_message *out)
{
    t_string_machine *x = (t_string_machine *)m;
    if (sm_passed_on(id))
        return x->default_get_parameter(m, id, out);
    int value;
    Parameter *p = sm_param(x, id);
    uint8_t *s = sm_switch(x, id);
    t_sm_exp *c = id >= 13 && id <= 15 ? sm_control(x, id - 12) : nullptr;
    if (p != nullptr)
        value = sm_clamp_midi(p->getMidiValue());
    else if (sm_is_sign(id))
        value = x->sign[id - 1] == -1.0 ? 1 : 0;
    else if (s != nullptr)
        value = *s;
    else if (id == 10 || id == 1024)
        value = x->exciter_type > 3 ? 0 : sm_external_type(x);
    else if (c != nullptr)
        value = sm_clamp_midi(c->getMidiValue());
    else
        value =
            sm_clamp_midi(out->kind == MESSAGE_MIDI_FLOAT ? parameter_math::truncToInt(out->value.f)
                                                          : out->value.i);
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = value;
    return 0;
}

// The state text's keys in order; a key names a parameter (id), a sign (its parameter's id),
// a switch (its message id) or the exciter type.
enum
{
    SM_KEY_PARAM,
    SM_KEY_SIGN,
    SM_KEY_SWITCH,
    SM_KEY_EXCITER
};

typedef struct t_sm_key
{
    const char *key;
    int what;
    int id;
} t_sm_key;

static const t_sm_key sm_keys[] = {
    {"string_decay_up", SM_KEY_PARAM, 1},
    {"string_decay_factor", SM_KEY_PARAM, 2},
    {"string_decay_kbd", SM_KEY_PARAM, 3},
    {"string_decay_kbd_inv", SM_KEY_SIGN, 3},
    {"exxcitator_type", SM_KEY_EXCITER, 10},
    {"excitator_on", SM_KEY_SWITCH, 11},
    {"fx_kbd", SM_KEY_PARAM, 128},
    {"fx_kbd_inv", SM_KEY_SIGN, 128},
    {"fx_vel", SM_KEY_PARAM, 130},
    {"fx_vel_inv", SM_KEY_SIGN, 130},
    {"sx_kbd", SM_KEY_PARAM, 132},
    {"sx_kbd_inv", SM_KEY_SIGN, 132},
    {"sx_vel", SM_KEY_PARAM, 134},
    {"sx_vel_inv", SM_KEY_SIGN, 134},
    {"vx_kbd", SM_KEY_PARAM, 136},
    {"vx_kbd_inv", SM_KEY_SIGN, 136},
    {"vx_vel", SM_KEY_PARAM, 138},
    {"vx_vel_inv", SM_KEY_SIGN, 138},
    {"hammer_mass", SM_KEY_PARAM, 16},
    {"hammer_stiffness", SM_KEY_PARAM, 17},
    {"hammer_damping", SM_KEY_PARAM, 20},
    {"hammer_velocity", SM_KEY_PARAM, 18},
    {"bow_force", SM_KEY_PARAM, 56},
    {"bow_velocity", SM_KEY_PARAM, 57},
    {"bow_vc", SM_KEY_PARAM, 58},
    {"damper_mass", SM_KEY_PARAM, 30},
    {"damper_mass_kbd", SM_KEY_PARAM, 31},
    {"damper_mass_kbd_inv", SM_KEY_SIGN, 31},
    {"damper_stiffness", SM_KEY_PARAM, 33},
    {"damper_stiffness_kbd", SM_KEY_PARAM, 34},
    {"damper_stiffness_kbd_inv", SM_KEY_SIGN, 34},
    {"damper_velocity", SM_KEY_PARAM, 36},
    {"damper_velocity_kbd", SM_KEY_PARAM, 37},
    {"damper_velocity_kbd_inv", SM_KEY_SIGN, 37},
    {"damper_damping", SM_KEY_PARAM, 39},
    {"damper_on", SM_KEY_SWITCH, 44},
    {"damper_gated", SM_KEY_SWITCH, 45},
    {"plectrum_velocity", SM_KEY_PARAM, 48},
    {"plectrum_protrusion", SM_KEY_PARAM, 49},
    {"plectrum_damping", SM_KEY_PARAM, 52},
    {"plectrum_stiffness", SM_KEY_PARAM, 50},
    {"termination_on", SM_KEY_SWITCH, 63},
    {"finger_mass", SM_KEY_PARAM, 64},
    {"finger_mass_kbd", SM_KEY_PARAM, 65},
    {"finger_mass_kbd_inv", SM_KEY_SIGN, 65},
    {"finger_mass_vel", SM_KEY_PARAM, 67},
    {"finger_mass_vel_inv", SM_KEY_SIGN, 67},
    {"finger_stiffness", SM_KEY_PARAM, 69},
    {"finger_offset", SM_KEY_PARAM, 70},
    {"anvil_stiffness", SM_KEY_PARAM, 80},
    {"anvil_offset", SM_KEY_PARAM, 81},
    {"excitator_position", SM_KEY_PARAM, 90},
    {"excitator_position_abs", SM_KEY_SWITCH, 91},
    {"excitator_position_kbd", SM_KEY_PARAM, 92},
    {"excitator_position_kbd_inv", SM_KEY_SIGN, 92},
    {"excitator_position_vel", SM_KEY_PARAM, 94},
    {"excitator_position_vel_inv", SM_KEY_SIGN, 94},
    {"damper_position", SM_KEY_PARAM, 100},
    {"damper_position_abs", SM_KEY_SWITCH, 101},
    {"damper_position_kbd", SM_KEY_PARAM, 102},
    {"damper_position_kbd_inv", SM_KEY_SIGN, 102},
    {"damper_position_vel", SM_KEY_PARAM, 104},
    {"damper_position_vel_inv", SM_KEY_SIGN, 104},
    {"pickup_position", SM_KEY_PARAM, 106},
    {"pickup_on", SM_KEY_SWITCH, 107},
    {"string_cutoff", SM_KEY_PARAM, 5},
    {"string_cutoff_kbd", SM_KEY_PARAM, 6},
    {"string_cutoff_kbd_inv", SM_KEY_SIGN, 6},
    {"inharmonicity", SM_KEY_PARAM, 8},
};

static int string_machine_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_string_machine *x = (t_string_machine *)m;
    for (const t_sm_key &k : sm_keys)
    {
        const int width = strncmp(k.key, "excitator_position_kbd", 22) == 0 ||
                                  strncmp(k.key, "excitator_position_vel", 22) == 0
                              ? 33
                              : 26;
        char field[48];
        snprintf(field, sizeof field, " %-*s", width - 1, k.key);
        switch (k.what)
        {
            case SM_KEY_PARAM:
                state_write_float(out, indent, field, sm_param(x, k.id)->getValue());
                break;
            case SM_KEY_SIGN:
                state_write_float(out, indent, field, (float)x->sign[k.id]);
                break;
            case SM_KEY_SWITCH:
                state_write_int(out, indent, field, *sm_switch(x, k.id) != 0 ? 1 : 0);
                break;
            default:
                state_write_int(out, indent, field, sm_external_type(x));
                break;
        }
    }
    return 0;
}

static void sm_load_legacy_type(t_string_machine *x, int v)
{
    x->exciter_type = sm_legacy_to_internal(v);
    for (t_sm_expz *p :
         {&x->damper_mass_kbd, &x->damper_stiffness_kbd, &x->damper_velocity_kbd,
          &x->finger_mass_kbd, &x->finger_mass_vel, &x->excitator_position_kbd,
          &x->excitator_position_vel, &x->damper_position_kbd, &x->damper_position_vel})
    {
        p->setValue(0.0f);
        x->sign[p->getIndex()] = 1.0;
    }
    x->exciter_position_abs = 0;
    x->damper_position_abs = 0;
}

static void sm_load_value(t_string_machine *x, const t_sm_key &k, const char *value)
{
    switch (k.what)
    {
        case SM_KEY_PARAM:
        {
            float f;
            if (!state_value_float(value, &f))
                return;
            Parameter *p = sm_param(x, k.id);
            p->setValue(f); // the plain value, without the changed flag
            sm_hold_positive(p);
            return;
        }
        case SM_KEY_SIGN:
        {
            float f;
            if (state_value_float(value, &f))
                x->sign[k.id] = f;
            return;
        }
        case SM_KEY_SWITCH:
            *sm_switch(x, k.id) = atoi(value) != 0 ? 1 : 0;
            return;
        default:
            x->exciter_type = sm_external_to_internal(atoi(value));
            return;
    }
}

static int string_machine_load_state(t_module *m, std::istream &in)
{
    t_string_machine *x = (t_string_machine *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "excitator_type") == 0)
        {
            sm_load_legacy_type(x, atoi(value));
            continue;
        }
        for (const t_sm_key &k : sm_keys)
            if (strcmp(name, k.key) == 0)
            {
                sm_load_value(x, k, value);
                break;
            }
    }
    string_machine_reset(m);
    static const int reported[] = {1,    2,   3,   4,   5,   6,   7,   8,   10,  11,  13,  14,  15,
                                   1024, 20,  52,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,
                                   44,   45,  63,  64,  65,  66,  67,  68,  69,  70,  80,  81,  90,
                                   91,   92,  93,  94,  95,  100, 101, 102, 103, 104, 105, 106, 107,
                                   128,  129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139};
    for (int id : reported)
        sm_report(m, id);
    return 0;
}

static void string_machine_destroy(t_module *m)
{
    t_string_machine *x = (t_string_machine *)m;
    for (Parameter *p : x->by_order)
        p->~Parameter();
}

static t_module *string_machine_construct(const char *text)
{
    double sample_rate = 0.0;
    int block_size = 0;
    char name[64];
    // A rate the text does not give would reach the loop as a divisor: no module.
    if (text == nullptr || text_scan(text, "%lf %d %63s", &sample_rate, &block_size, name) != 3 ||
        !(sample_rate > 0.0) || !isfinite(sample_rate))
        return nullptr;
    t_string_machine *x = (t_string_machine *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(
        &x->string_decay_up, &x->string_decay_factor, &x->string_decay_kbd, &x->fx_kbd, &x->fx_vel,
        &x->sx_kbd, &x->sx_vel, &x->vx_kbd, &x->vx_vel, &x->hammer_mass, &x->hammer_stiffness,
        &x->hammer_velocity_param, &x->hammer_coefficient, &x->hammer_damping,
        &x->plectrum_velocity, &x->plectrum_protrusion, &x->plectrum_stiffness,
        &x->plectrum_damping, &x->bow_force, &x->bow_vc, &x->bow_velocity, &x->finger_mass,
        &x->finger_mass_kbd, &x->finger_mass_vel, &x->finger_stiffness, &x->finger_offset,
        &x->anvil_stiffness, &x->anvil_offset, &x->damper_mass, &x->damper_mass_kbd,
        &x->damper_stiffness, &x->damper_stiffness_kbd, &x->damper_velocity,
        &x->damper_velocity_kbd, &x->damper_coefficient, &x->damper_damping, &x->damper_position,
        &x->damper_position_kbd, &x->damper_position_vel, &x->excitator_position,
        &x->excitator_position_kbd, &x->excitator_position_vel, &x->pickup_position,
        &x->string_cutoff, &x->string_cutoff_kbd, &x->inharmonicity);
    module_init(&x->module, 4, 3);
    x->sample_rate = sample_rate;
    x->default_set_parameter = x->module.set_parameter;
    x->default_get_parameter = x->module.get_parameter;
    x->module.tick = string_machine_tick;
    x->module.process = string_machine_process;
    x->module.set_parameter = string_machine_set_parameter;
    x->module.get_parameter = string_machine_get_parameter;
    x->module.save_state = string_machine_save_state;
    x->module.load_state = string_machine_load_state;
    x->module.set_sample_rate = string_machine_set_sample_rate;
    x->module.reset = string_machine_reset;
    x->module.parameter_changed = string_machine_parameter_changed;
    x->module.destroy = string_machine_destroy;
    module_set_names(&x->module, "string_machine", name);

    x->base_length = 178;
    x->exciter_distance = 26;
    x->write = 178;
    x->exciter_a = 152;
    x->exciter_b = 26;
    x->weights[0] = 1.0;
    x->exciter_type = SM_HAMMER;
    x->exciter_on = 1;
    x->damper_gated = 1;
    x->model_dirty = 1;
    for (double &s : x->sign)
        s = 1.0;

    x->string_decay_up.init(1, 0.1f, 100.0f, 1.0f, "string_decay_up", 0);
    x->string_decay_factor.init(2, 1.0f, 1000.0f, 1.0f, "string_decay_factor", 0);
    x->string_decay_kbd.init(3, 0.1f, 16.0f, 0.1f, "string_decay_kbd", 1);
    x->fx_kbd.init(128, 0.1f, 16.0f, 0.01f, "fx_kbd", 1);
    x->fx_vel.init(130, 0.1f, 16.0f, 0.01f, "fx_vel", 1);
    x->sx_kbd.init(132, 0.1f, 16.0f, 0.01f, "sx_kbd", 1);
    x->sx_vel.init(134, 0.1f, 16.0f, 0.01f, "sx_vel", 1);
    x->vx_kbd.init(136, 0.1f, 16.0f, 0.01f, "vx_kbd", 1);
    x->vx_vel.init(138, 0.1f, 16.0f, 0.01f, "vx_vel", 1);
    x->hammer_mass.init(16, 0.00001f, 0.01f, 0.0001f, "", 0);
    x->hammer_stiffness.init(17, 1000.0f, 1e11f, 10000.0f, "", 0);
    x->hammer_velocity_param.init(18, 0.01f, 100.0f, 1.0f, "", 0);
    x->hammer_coefficient.init(19, 0.01f, 1e6f, 80.0f, "", 0);
    x->hammer_damping.init(20, 0.01f, 1000.0f, 0.1f, "", 0);
    x->plectrum_velocity.init(48, 0.01f, 5.0f, 0.1f, "", 0);
    x->plectrum_protrusion.init(49, 0.0001f, 0.01f, 0.001f, "", 0);
    x->plectrum_stiffness.init(50, 1000.0f, 1e11f, 100000.0f, "", 0);
    x->plectrum_damping.init(52, 0.001f, 1000.0f, 0.1f, "", 0);
    x->bow_force.init(56, 0.01f, 5.0f, 0.1f, "", 0);
    x->bow_vc.init(58, 0.001f, 0.1f, 0.01f, "", 0);
    x->bow_velocity.init(57, 0.001f, 10.0f, 0.1f, "", 0);
    x->finger_mass.init(64, 0.01f, 100.0f, 0.1f, "finger_mass", 0);
    x->finger_mass_kbd.init(65, 0.1f, 16.0f, 0.01f, "finger_mass_kbd", 1);
    x->finger_mass_vel.init(67, 0.1f, 16.0f, 0.01f, "finger_mass_vel", 1);
    x->finger_stiffness.init(69, 1000.0f, 1e12f, 1e9f, "", 0);
    x->finger_offset.init(70, 0.00001f, 0.01f, 0.0001f, "", 0);
    x->anvil_stiffness.init(80, 1000.0f, 1e12f, 1e9f, "", 0);
    x->anvil_offset.init(81, 0.0001f, 0.01f, 0.0001f, "", 0);
    x->damper_mass.init(30, 0.0001f, 0.5f, 0.001f, "damper_mass", 0);
    x->damper_mass_kbd.init(31, 0.1f, 16.0f, 0.01f, "damper_mass_kbd", 1);
    x->damper_stiffness.init(33, 10000.0f, 1e12f, 100000.0f, "", 0);
    x->damper_stiffness_kbd.init(34, 0.1f, 16.0f, 0.01f, "damper_stiffness_kbd", 1);
    x->damper_velocity.init(36, 0.01f, 100.0f, 1.0f, "", 0);
    x->damper_velocity_kbd.init(37, 0.1f, 16.0f, 0.01f, "damper_velocity_kbd", 1);
    x->damper_coefficient.init(42, 0.01f, 1e6f, 80.0f, "", 0);
    x->damper_damping.init(39, 0.01f, 1000.0f, 0.1f, "", 0);
    x->damper_position.init(100, 0.05f, 0.5f, 0.77f, "", 1);
    x->damper_position_kbd.init(102, 0.1f, 16.0f, 0.01f, "damper_position_kbd", 1);
    x->damper_position_vel.init(104, 0.1f, 16.0f, 0.01f, "damper_position_vel", 1);
    x->excitator_position.init(90, 0.05f, 0.5f, 0.1429f, "excitator_position", 1);
    x->excitator_position_kbd.init(92, 0.1f, 16.0f, 0.01f, "excitator_position_kbd", 1);
    x->excitator_position_vel.init(94, 0.1f, 16.0f, 0.01f, "excitator_position_vel", 1);
    x->pickup_position.init(106, 0.05f, 0.5f, 0.1429f, "pickup_position", 1);
    x->string_cutoff.init(5, 200.0f, 200000.0f, 5000.0f, "string_cutoff", 0);
    x->string_cutoff_kbd.init(6, 0.1f, 16.0f, 0.01f, "string_cutoff_kbd", 1);
    x->inharmonicity.init(8, 0.02f, 20.0f, 0.02f, "inharmonicity", 0);

    Parameter *const order[46] = {&x->string_decay_up,
                                  &x->string_decay_factor,
                                  &x->string_decay_kbd,
                                  &x->fx_kbd,
                                  &x->fx_vel,
                                  &x->sx_kbd,
                                  &x->sx_vel,
                                  &x->vx_kbd,
                                  &x->vx_vel,
                                  &x->hammer_mass,
                                  &x->hammer_stiffness,
                                  &x->hammer_velocity_param,
                                  &x->hammer_coefficient,
                                  &x->hammer_damping,
                                  &x->plectrum_velocity,
                                  &x->plectrum_protrusion,
                                  &x->plectrum_stiffness,
                                  &x->plectrum_damping,
                                  &x->bow_force,
                                  &x->bow_vc,
                                  &x->bow_velocity,
                                  &x->finger_mass,
                                  &x->finger_mass_kbd,
                                  &x->finger_mass_vel,
                                  &x->finger_stiffness,
                                  &x->finger_offset,
                                  &x->anvil_stiffness,
                                  &x->anvil_offset,
                                  &x->damper_mass,
                                  &x->damper_mass_kbd,
                                  &x->damper_stiffness,
                                  &x->damper_stiffness_kbd,
                                  &x->damper_velocity,
                                  &x->damper_velocity_kbd,
                                  &x->damper_coefficient,
                                  &x->damper_damping,
                                  &x->damper_position,
                                  &x->damper_position_kbd,
                                  &x->damper_position_vel,
                                  &x->excitator_position,
                                  &x->excitator_position_kbd,
                                  &x->excitator_position_vel,
                                  &x->pickup_position,
                                  &x->string_cutoff,
                                  &x->string_cutoff_kbd,
                                  &x->inharmonicity};
    for (int i = 0; i < 46; ++i)
    {
        x->by_order[i] = order[i];
        module_add_parameter(&x->module, order[i], 0);
    }

    // The initial state, before the first reset.
    const double fs = sample_rate;
    x->impedance = 1.0;
    x->gravity = SM_GRAVITY;
    x->rate = fs;
    x->gravity_per_sample = SM_GRAVITY / fs;
    x->plectrum_position = 1.0;
    x->fx = x->sx = x->vx = 1.0f;
    const double cg = 0.5 / fs;
    const double cj = 1.0 / (x->hammer_coefficient.getValue() + x->hammer_damping.getValue() * fs);
    x->hammer_compliance = -(cg + cj + 1.0 / (x->hammer_mass.getValue() * fs * fs));
    x->damper_k = x->damper_stiffness.getValue();
    x->damper_m = x->damper_mass.getValue();
    x->damper_r = x->damper_damping.getValue();
    x->damper_compliance = -(cg + 1.0 / (fs * x->damper_r + x->damper_coefficient.getValue()) +
                             1.0 / (x->damper_m * fs * fs));
    const double h = x->inharmonicity.getValue();
    if (h >= 0.0)
        x->allpass_coefficient = -h / (h + 2.0);
    double omega = x->string_cutoff.getValue() * 6.2832 / fs;
    if (x->string_cutoff.getValue() < 50.0f)
        omega = 314.16 / fs;
    x->lowpass_a = omega / (omega + 2.0);
    x->lowpass_b = (omega - 2.0) / (omega + 2.0);
    x->highpass_gain = 1.0 / (62.8 / fs + 1.0);
    x->highpass_feedback = 62.8 / fs - 1.0;
    x->model_dirty = 1;
    return &x->module;
}

t_module *create_string_machine(const char *text)
{
    t_module *m = string_machine_construct(text);
    if (m != nullptr)
        ((t_string_machine *)m)->mode = 1;
    return m;
}
