// Bank of damped two-pole modes driven by a force at one point and heard at another. Input 1 the
// damper gate (free damping above 0.1, 500 times more below), input 2 the force, input 3 the pitch
// in octaves times the modulation depth; a high-passed copy of the force can stand in for the modes
// above the highest kept.
#include "modules/modal/multi_mode.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/smooth_var.h"
#include "modules/modal/mode_matrix.h"
#include "parameters/Parameter_T.h"

#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>

typedef Parameter_T<SquareDriver, ParameterFloatValue> SquareParameter;

#define MULTI_MODE_NYQUIST_GUARD 2.8274333f // 0.9 pi radians per sample
#define MULTI_MODE_LOWEST_HP     0.0018849557f
#define MULTI_MODE_GATE          0.1
#define MULTI_MODE_COUNTDOWN     20

enum
{
    AMPLITUDE_PARAM = 1,
    DAMPING_PARAM = 3,
    DAMP_FREQ_PARAM = 4,
    MODULATION_PARAM = 6,
    FREQ_DEV_PARAM = 7,
    AMP_FREQ_PARAM = 8,
    AMP_HIGHPASS_PARAM = 9
};

typedef struct t_multi_mode
{
    t_module module;
    float sample_rate;
    float modulation;
    int mode_count;
    int active_count;
    int excitation_point;
    int listening_point;
    float damp_freq;
    float amp_freq; // stored and saved only
    float freq_dev; // stored and saved only
    int recompute;
    int gate;
    float pitch_factor;
    float amplitude;
    int countdown;
    float *damping_per_sample;
    float *damping_rate;
    float *omega; // radians per sample, untransposed
    float *mode_gain;
    float *in_gain;
    float *tick_gain;
    float *a1;
    float *a2;
    float *y1;
    float *y2;
    float x1, x2;
    float last_pitch;
    t_smooth_var hp_b0, hp_b1, hp_b2, hp_a0, hp_a1, hp_a2;
    float hp_y1, hp_y2;
    SquareParameter amp_highpass;
} t_multi_mode;

static float *t_multi_mode::*const multi_mode_arrays[] = {&t_multi_mode::damping_per_sample,
                                                          &t_multi_mode::damping_rate,
                                                          &t_multi_mode::omega,
                                                          &t_multi_mode::mode_gain,
                                                          &t_multi_mode::in_gain,
                                                          &t_multi_mode::tick_gain,
                                                          &t_multi_mode::a1,
                                                          &t_multi_mode::a2,
                                                          &t_multi_mode::y1,
                                                          &t_multi_mode::y2};

static t_smooth_var t_multi_mode::*const multi_mode_highpass[] = {
    &t_multi_mode::hp_b0, &t_multi_mode::hp_b1, &t_multi_mode::hp_b2,
    &t_multi_mode::hp_a0, &t_multi_mode::hp_a1, &t_multi_mode::hp_a2};

// Input samples that are no finite number count as 0, so no recursion is ever poisoned.
static inline float multi_mode_finite(float v)
{
    return isfinite(v) ? v : 0.0f;
}

static void multi_mode_target_highpass(t_multi_mode *x, float cs, float alpha)
{
    x->hp_b0.rampTo((1.0f + cs) * 0.5f);
    x->hp_b1.rampTo(-1.0f - cs);
    x->hp_b2.rampTo((1.0f + cs) * 0.5f);
    x->hp_a0.rampTo(1.0f + alpha);
    x->hp_a1.rampTo(-2.0f * cs);
    x->hp_a2.rampTo(1.0f - alpha);
}

static void multi_mode_retarget_highpass(t_multi_mode *x, float w)
{
    w = fminf(fmaxf(w, MULTI_MODE_LOWEST_HP), MULTI_MODE_NYQUIST_GUARD);
    multi_mode_target_highpass(x, cosf(w), sinf(w) * 0.5f);
}

static void multi_mode_recompute(t_multi_mode *x, float d)
{
    x->last_pitch = d;
    const float fd = x->gate == 1 ? 1.0f : 500.0f;
    x->countdown = MULTI_MODE_COUNTDOWN;
    const float p = fast_exp2(d);
    x->pitch_factor = p;
    x->active_count = x->mode_count;
    for (int j = 0; j < x->mode_count; ++j)
    {
        const float g = x->omega[j] * p;
        if (!(g <= MULTI_MODE_NYQUIST_GUARD))
        {
            x->active_count = j;
            break;
        }
        const float r = 2.0f * tanf(g * 0.5f) / g;
        const float rg = r * g, big_g = rg * rg;
        const float e = fast_exp2((sqrtf(g / x->omega[0]) - 1.0f) * x->damp_freq);
        const double r2 = (double)r * (double)r;
        const float damped = fd * x->damping_per_sample[j];
        const float jj = 4.0f * (float)((double)damped * (r2 * r2) * (double)e);
        const float nn = 1.0f / (jj + big_g + 4.0f);
        x->in_gain[j] = 2.0f * p * x->mode_gain[j] * nn;
        x->a1[j] = 2.0f * (big_g - 4.0f) * nn;
        x->a2[j] = (big_g + 4.0f - jj) * nn;
    }
    if (x->active_count >= 1)
        multi_mode_retarget_highpass(x, x->omega[x->active_count - 1]);
}

static void multi_mode_process(t_module *m, int n)
{
    t_multi_mode *x = (t_multi_mode *)m;
    const float *damper = module_input(m, 1);
    const float *force = module_input(m, 2);
    const float *pitch = module_input(m, 3);
    float *out = module_output(m, 1);
    const float level = x->amp_highpass.getValue();
    const bool residual = x->amp_highpass.getMidiValue() > 0;
    for (int k = 0; k < n; ++k)
    {
        const float in = multi_mode_finite(force[k]);
        bool now = false;
        if ((double)damper[k] > MULTI_MODE_GATE)
        {
            if (x->gate == 0)
            {
                x->gate = 1;
                now = true;
            }
        }
        else if (x->gate == 1)
        {
            x->gate = 0;
            now = true;
        }
        const float d = x->modulation * multi_mode_finite(pitch[k]);
        // Held at -1 once run out, so a long-running module never wraps it.
        const int before = x->countdown;
        if (before >= 0)
            x->countdown = before - 1;
        if ((before < 0 && fabsf(d - x->last_pitch) > 1e-5f) || x->recompute != 0)
            now = true;
        if (k == 0)
            x->recompute = 0;
        if (now)
            multi_mode_recompute(x, d);

        float s = 0.0f;
        const float *a1 = x->a1, *a2 = x->a2, *gain = x->in_gain;
        float *y1 = x->y1, *y2 = x->y2;
        const float difference = in - x->x2;
        for (int j = 0; j < x->active_count; ++j)
        {
            const float y = gain[j] * difference - a1[j] * y1[j] - a2[j] * y2[j] + 1e-22f;
            y2[j] = y1[j];
            y1[j] = y;
            s += y;
        }
        if (residual)
        {
            const float h =
                (x->hp_b0.current * in + x->hp_b1.current * x->x1 + x->hp_b2.current * x->x2 -
                 x->hp_a1.current * x->hp_y1 - x->hp_a2.current * x->hp_y2) /
                x->hp_a0.current;
            for (t_smooth_var t_multi_mode::*v : multi_mode_highpass)
                (x->*v).step();
            s += level * h;
            x->hp_y2 = x->hp_y1;
            x->hp_y1 = h;
        }
        out[k] = s * x->amplitude;
        x->x2 = x->x1;
        x->x1 = in;
    }
    x->recompute = 0;
}

static void multi_mode_tick(t_module *m)
{
    t_multi_mode *x = (t_multi_mode *)m;
    const float in = multi_mode_finite(module_input(m, 2)[0]);
    const bool high = (double)module_input(m, 1)[0] > MULTI_MODE_GATE;
    if (high && x->gate == 0)
    {
        x->recompute = 1;
        x->gate = 1;
    }
    else if (!high && x->gate == 1)
    {
        x->recompute = 1;
        x->gate = 0;
    }
    const int before = x->countdown;
    if (before >= 0)
        x->countdown = before - 1;
    if (before < 0 || x->recompute != 0)
    {
        x->countdown = MULTI_MODE_COUNTDOWN;
        const float fd = high ? 1.0f : 500.0f;
        const float p = fast_exp2(x->modulation * multi_mode_finite(module_input(m, 3)[0]));
        if (p != x->pitch_factor || x->recompute != 0)
        {
            x->pitch_factor = p;
            x->active_count = x->mode_count;
            for (int j = 0; j < x->mode_count; ++j)
            {
                const float g = x->omega[j] * p;
                if (!(g <= MULTI_MODE_NYQUIST_GUARD))
                {
                    x->active_count = j;
                    break;
                }
                const float rho =
                    fast_exp2(-(fd * x->damping_per_sample[j] *
                                fast_exp2((sqrtf(g / x->omega[0]) - 1.0f) * x->damp_freq)));
                x->tick_gain[j] = sinf(g) * x->mode_gain[j] * rho;
                x->a1[j] = -2.0f * cosf(g) * rho;
                x->a2[j] = rho * rho;
            }
        }
        x->recompute = 0;
    }
    float s = 0.0f;
    for (int j = 0; j < x->active_count; ++j)
    {
        const float y = x->tick_gain[j] * in - x->a1[j] * x->y1[j] - x->a2[j] * x->y2[j];
        x->y2[j] = x->y1[j];
        x->y1[j] = y;
        s += y;
    }
    module_output(m, 1)[0] = s * x->amplitude;
}

static void multi_mode_set_damping(t_multi_mode *x, float rate)
{
    for (int j = 0; j < x->mode_count; ++j)
    {
        x->damping_rate[j] = rate;
        x->damping_per_sample[j] = rate / x->sample_rate;
    }
    x->recompute = 1;
}

static int multi_mode_set_parameter(t_module *m, t_message *message)
{
    t_multi_mode *x = (t_multi_mode *)m;
    float v = 0.0f;
    if (!message_midi_value(message, &v) || !isfinite(v))
        v = 0.0f;
    switch (message->id)
    {
        case AMPLITUDE_PARAM:
        {
            const float a = v * 0.0111111114f;
            x->amplitude = a * a;
            break;
        }
        case DAMPING_PARAM:
            multi_mode_set_damping(x, (float)(1024.0 * exp(-(double)v * 0.071428571428571425)));
            break;
        case DAMP_FREQ_PARAM:
            x->damp_freq = v * 0.03125f - 1.0f;
            x->recompute = 1;
            break;
        case MODULATION_PARAM:
            x->modulation = (float)((exp((double)v * 0.02166084939) - 1.0) * 0.3333333333);
            break;
        case FREQ_DEV_PARAM:
            x->freq_dev = (float)((exp((double)v * 0.02166084939) - 1.0) * 0.3333333333);
            break;
        case AMP_FREQ_PARAM:
            x->amp_freq = v * 0.015625f - 1.0f;
            break;
        case AMP_HIGHPASS_PARAM:
            if (message->kind == MESSAGE_MIDI_FLOAT)
                x->amp_highpass.setMidiValueFloat(v);
            else
                x->amp_highpass.setMidiValue((int)v);
            break;
        default:
            break;
    }
    return 0;
}

// Rounded reading held to 0 ... 127; one that is no number reads 0.
static int multi_mode_midi(double v)
{
    if (!(v > 0.0))
        return 0;
    return v >= 127.0 ? 127 : (int)v;
}

static int multi_mode_get_parameter(t_module *m, int id, t_message *out)
{
    const t_multi_mode *x = (const t_multi_mode *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    switch (id)
    {
        case AMPLITUDE_PARAM:
            out->value.i = multi_mode_midi(sqrt((double)x->amplitude) * 90.0 + 0.5);
            return 0;
        case DAMPING_PARAM:
            out->value.i =
                multi_mode_midi(log((double)x->damping_rate[0] * 0.0009765625) * -14.0 + 0.5);
            return 0;
        case DAMP_FREQ_PARAM:
            out->value.i = multi_mode_midi((1.0 + (double)x->damp_freq) * 32.0 + 0.5);
            return 0;
        case MODULATION_PARAM:
            out->value.i = multi_mode_midi(log((double)x->modulation * 3.0000000003 + 1.0) *
                                           46.16624131377149);
            return 0;
        case FREQ_DEV_PARAM:
            out->value.i =
                multi_mode_midi(log((double)x->freq_dev * 3.0000000003 + 1.0) * 46.16624131377149);
            return 0;
        case AMP_FREQ_PARAM:
            out->value.i = multi_mode_midi((1.0 + (double)x->amp_freq) * 64.0 + 0.5);
            return 0;
        case AMP_HIGHPASS_PARAM:
            out->value.i = x->amp_highpass.getMidiValue();
            return 0;
        default:
            return 1;
    }
}

static int multi_mode_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_multi_mode *x = (const t_multi_mode *)m;
    state_write_float(out, indent, " damping      ", x->damping_rate[0]);
    state_write_float(out, indent, " damp_freq    ", x->damp_freq);
    state_write_float(out, indent, " amp_freq    ", x->amp_freq);
    state_write_float(out, indent, " amplitude    ", x->amplitude);
    state_write_float(out, indent, " modulation   ", x->modulation);
    state_write_float(out, indent, " freq_dev     ", x->freq_dev);
    return 0;
}

static int multi_mode_load_state(t_module *m, std::istream &in)
{
    t_multi_mode *x = (t_multi_mode *)m;
    x->amp_freq = 0.0f;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float v = 0.0f;
        if (!state_value_float(value, &v))
            continue; // a value that is no finite number keeps the field
        if (strcmp(name, "damping") == 0)
        {
            if (v >= 0.0f)
                multi_mode_set_damping(x, v);
        }
        else if (strcmp(name, "damp_freq") == 0)
        {
            x->damp_freq = v;
            x->recompute = 1;
        }
        else if (strcmp(name, "amp_freq") == 0)
            x->amp_freq = v;
        else if (strcmp(name, "amplitude") == 0)
            x->amplitude = v;
        else if (strcmp(name, "modulation") == 0)
            x->modulation = v;
        else if (strcmp(name, "freq_dev") == 0)
            x->freq_dev = v;
    }
    if (m->saved != 0 && m->listener != nullptr)
        for (int id :
             {DAMPING_PARAM, DAMP_FREQ_PARAM, AMP_FREQ_PARAM, AMPLITUDE_PARAM, MODULATION_PARAM})
            m->listener->writeQueryResult(m, id);
    return 0;
}

static void multi_mode_set_sample_rate(t_module *m, int rate)
{
    t_multi_mode *x = (t_multi_mode *)m;
    if (rate <= 0)
        return;
    const float q = x->sample_rate / (float)rate;
    for (int j = 0; j < x->mode_count; ++j)
    {
        x->omega[j] *= q;
        x->damping_per_sample[j] *= q;
    }
    x->sample_rate = (float)rate;
}

static void multi_mode_free_arrays(t_multi_mode *x)
{
    for (float *t_multi_mode::*a : multi_mode_arrays)
    {
        free(x->*a);
        x->*a = nullptr;
    }
}

static void multi_mode_destroy(t_module *m)
{
    t_multi_mode *x = (t_multi_mode *)m;
    multi_mode_free_arrays(x);
    x->amp_highpass.~SquareParameter();
}

// The modal matrix X^T * A * X.
static double *multi_mode_modal(const double *x_transposed, const double *a, const double *x, int n)
{
    double *ax = matrix_mul(a, x, n);
    double *out = matrix_mul(x_transposed, ax, n);
    free(ax);
    return out;
}

// Keeps the modes whose coupling of the two points is above a thousandth of the strongest, up to
// count; a mode whose modal values are no finite number is dropped, so the bank stays finite.
// False when memory runs out.
static bool multi_mode_select(t_multi_mode *x, const t_mode_table *table, int count, int e, int l)
{
    const int n = table->mode_count;
    const double *shapes = table->shapes;
    double *xt = matrix_transpose(shapes, n);
    double *mm = multi_mode_modal(xt, table->mass_matrix, shapes, n);
    double *kk = multi_mode_modal(xt, table->stiffness_matrix, shapes, n);
    double *cc = multi_mode_modal(xt, table->damping_matrix, shapes, n);
    const bool ok = mm != nullptr && kk != nullptr && cc != nullptr;
    int v = 0;
    if (ok)
    {
        float bound = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const float c = fabsf((float)(shapes[e * n + k] * shapes[l * n + k]));
            if (c > bound)
                bound = c;
        }
        const double threshold = (double)(bound * 0.001f) * 0.3333333333333333;
        for (int i = 0; i < n && v < count; ++i)
        {
            const double mass = mm[i * n + i];
            const float omega = (float)sqrt(kk[i * n + i] / mass) / x->sample_rate;
            const float rate = (float)(2.0 * cc[i * n + i] / mass);
            const float gain = (float)(shapes[l * n + i] * shapes[e * n + i] * 0.3333333333333333);
            if (!isfinite(omega) || !isfinite(rate) || !isfinite(gain))
                continue;
            x->omega[v] = omega;
            x->damping_rate[v] = rate;
            x->damping_per_sample[v] = rate / x->sample_rate;
            x->mode_gain[v] = gain;
            x->y1[v] = x->y2[v] = 0.0f;
            if (fabs((double)gain) > threshold)
                ++v;
        }
    }
    x->mode_count = x->active_count = v;
    free(xt);
    free(mm);
    free(kk);
    free(cc);
    return ok;
}

t_module *multi_mode_from_table(float sample_rate, int count, t_mode_table *table, int excitation,
                                int listening, const char *name)
{
    if (table == nullptr)
        return nullptr;
    const int n = table->mode_count;
    if (count < 1)
        count = 1;
    else if (count > MULTI_MODE_MAX_MODES)
        count = MULTI_MODE_MAX_MODES;
    excitation = excitation < 0 ? 0 : (excitation >= n ? n - 1 : excitation);
    listening = listening < 0 ? 0 : (listening >= n ? n - 1 : listening);
    t_multi_mode *x = (t_multi_mode *)calloc(1, sizeof *x);
    if (x == nullptr)
    {
        mode_table_free(table);
        return nullptr;
    }
    module_init(&x->module, 3, 1);
    new (&x->amp_highpass) SquareParameter();
    x->sample_rate = sample_rate;
    bool ok = true;
    for (float *t_multi_mode::*a : multi_mode_arrays)
        ok = (x->*a = float_vector_alloc(count)) != nullptr && ok;
    x->excitation_point = excitation;
    x->listening_point = listening;
    ok = ok && multi_mode_select(x, table, count, excitation, listening);
    mode_table_free(table);
    x->module.destroy = multi_mode_destroy;
    module_set_names(&x->module, "multi_mode", name);
    if (!ok)
    {
        module_free(&x->module);
        return nullptr;
    }
    x->modulation = 1.0f;
    x->freq_dev = 0.2f;
    x->pitch_factor = 1.1f;
    x->amplitude = 1.0f;
    x->countdown = MULTI_MODE_COUNTDOWN;
    x->amp_highpass.init(AMP_HIGHPASS_PARAM, 0.0f, 4.0f, 0.0f, "amp_highpass", 0);
    for (t_smooth_var t_multi_mode::*v : multi_mode_highpass)
        (x->*v).rampLength = 30;
    x->hp_a0.current = x->hp_a0.target = 0.1f;
    if (x->mode_count >= 1)
    {
        const float w = x->omega[x->mode_count - 1];
        if (w <= MULTI_MODE_NYQUIST_GUARD)
        {
            const float lifted = fmaxf(w, MULTI_MODE_LOWEST_HP);
            multi_mode_target_highpass(x, cosf(lifted), sinf(lifted) * 0.5f);
        }
        else
            multi_mode_target_highpass(x, -0.95105648f, 0.1545085f);
    }
    x->module.tick = multi_mode_tick;
    x->module.process = multi_mode_process;
    x->module.set_parameter = multi_mode_set_parameter;
    x->module.get_parameter = multi_mode_get_parameter;
    x->module.save_state = multi_mode_save_state;
    x->module.load_state = multi_mode_load_state;
    x->module.set_sample_rate = multi_mode_set_sample_rate;
    return &x->module;
}
