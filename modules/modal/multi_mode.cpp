// Bank of damped two-pole modes driven by a force at one point and heard at another. Input 1 the
// damper gate (free damping above 0.1, 500 times more below), input 2 the force, input 3 the pitch
// in octaves times the modulation depth; a high-passed copy of the force can stand in for the modes
// above the highest kept.
#include "modules/modal/multi_mode.h"

#include "modular/message.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/smooth_var.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_bank.h"
#include "modules/modal/mode_matrix.h"
#include "parameters/Parameter_T.h"

#include <float.h>
#include <math.h>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <xmmintrin.h>

typedef Parameter_T<SquareDriver, ParameterFloatValue> SquareParameter;

#define MULTI_MODE_LOWEST_HP 0.0018849557f
// A gate sample is high above 0.1 in double precision, that is from the float 0.1f on.
#define MULTI_MODE_GATE      0.1f
#define MULTI_MODE_COUNTDOWN 20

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
    t_modal_bank_module head; // engine header and bank, for the shared slots
    int excitation_point;
    int listening_point;
    int gate;
    float pitch_factor;
    int countdown;
    float *tick_gain; // the per-sample form's input gains
    float x1, x2;
    float last_pitch;
    t_smooth_var hp_b0, hp_b1, hp_b2, hp_a0, hp_a1, hp_a2;
    float hp_y1, hp_y2;
    SquareParameter amp_highpass;
} t_multi_mode;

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
    w = fminf(fmaxf(w, MULTI_MODE_LOWEST_HP), MODAL_BANK_NYQUIST_GUARD);
    multi_mode_target_highpass(x, cosf(w), sinf(w) * 0.5f);
}

static void multi_mode_recompute(t_multi_mode *x, float d)
{
    x->last_pitch = d;
    x->countdown = MULTI_MODE_COUNTDOWN;
    const float p = fast_exp2(d);
    x->pitch_factor = p;
    modal_bank_design(&x->head.bank, p, x->head.bank.damp_freq, x->gate == 1 ? 1.0f : 500.0f, 1.0f);
    if (x->head.bank.active_count >= 1)
        multi_mode_retarget_highpass(x, x->head.bank.omega[x->head.bank.active_count - 1]);
}

#define MULTI_MODE_CHUNK 512

// The high-passed force for one sample (x1, x2: the force one and two samples before); its
// coefficients move one step.
static float multi_mode_residue(t_multi_mode *x, float in, float x1, float x2)
{
    const float h = (x->hp_b0.current * in + x->hp_b1.current * x1 + x->hp_b2.current * x2 -
                     x->hp_a1.current * x->hp_y1 - x->hp_a2.current * x->hp_y2) /
                    x->hp_a0.current;
    for (t_smooth_var t_multi_mode::*v : multi_mode_highpass)
        (x->*v).step();
    x->hp_y2 = x->hp_y1;
    x->hp_y1 = h;
    return h;
}

// The forces of a chunk, two earlier ones first (samples that are no finite number count as 0),
// and the bank's drive: each force less the one two samples before.
static void multi_mode_forces(t_multi_mode *x, const float *force, float *forces, float *drive,
                              int n)
{
    forces[0] = x->x2;
    forces[1] = x->x1;
    const __m128 largest = _mm_set1_ps(FLT_MAX), magnitude = _mm_set1_ps(-0.0f);
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const __m128 f = _mm_loadu_ps(force + k);
        const __m128 finite = _mm_cmple_ps(_mm_andnot_ps(magnitude, f), largest);
        _mm_storeu_ps(forces + k + 2, _mm_and_ps(f, finite));
    }
    for (; k < n; ++k)
        forces[k + 2] = multi_mode_finite(force[k]);
    k = 0;
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(drive + k,
                      _mm_sub_ps(_mm_loadu_ps(forces + k + 2), _mm_loadu_ps(forces + k)));
    for (; k < n; ++k)
        drive[k] = forces[k + 2] - forces[k];
    x->x2 = forces[n];
    x->x1 = forces[n + 1];
}

// Whether four samples leave the coefficients as they are, once the countdown has run out: the
// gate keeps its state and the pitch stays within 1e-5 of the last, as the per-sample test has it.
struct t_multi_mode_quiet
{
    __m128 level, sign, largest, modulation, last_pitch, tolerance;
    int high; // the gate's sign mask: every sample high or every one low

    t_multi_mode_quiet(int gate, float depth, float last)
        : level(_mm_set1_ps(MULTI_MODE_GATE)),
          sign(_mm_set1_ps(-0.0f)),
          largest(_mm_set1_ps(FLT_MAX)),
          modulation(_mm_set1_ps(depth)),
          last_pitch(_mm_set1_ps(last)),
          tolerance(_mm_set1_ps(1e-5f)),
          high(gate != 0 ? 15 : 0)
    {
    }

    bool operator()(const float *damper, const float *pitch) const
    {
        if (_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(damper), level)) != high)
            return false;
        const __m128 p = _mm_loadu_ps(pitch);
        const __m128 finite = _mm_cmple_ps(_mm_andnot_ps(sign, p), largest);
        const __m128 d = _mm_mul_ps(modulation, _mm_and_ps(p, finite));
        const __m128 moved = _mm_andnot_ps(sign, _mm_sub_ps(d, last_pitch));
        return _mm_movemask_ps(_mm_cmpgt_ps(moved, tolerance)) == 0;
    }
};

// From k on in steps of four, the first sample whose four do not all pass the quiet test, or from
// which fewer than four remain.
static int multi_mode_skip_quiet(const float *damper, const float *pitch, int k, int n,
                                 const t_multi_mode_quiet &quiet)
{
    for (; k + 8 <= n; k += 8)
    {
        if (!quiet(damper + k, pitch + k))
            return k;
        if (!quiet(damper + k + 4, pitch + k + 4))
            return k + 4;
    }
    if (k + 4 <= n && quiet(damper + k, pitch + k))
        k += 4;
    return k;
}

// The modes over samples from ... to - 1: with the residue their sums wait in sum[] for it;
// without, they leave scaled by the amplitude into the output.
static void multi_mode_render_stretch(t_multi_mode *x, const float *drive, float *sum, float *out,
                                      int from, int to, bool residual)
{
    if (residual)
        modal_bank_render(&x->head.bank, drive, sum, from, to);
    else
        modal_bank_render_scaled(&x->head.bank, drive, out, from, to, x->head.bank.amplitude);
}

// One chunk of at most 512 samples. The gate, pitch and residue run sample by sample and note
// where the coefficients change; the modes are rendered over the stretches between.
static void multi_mode_chunk(t_multi_mode *x, const float *damper, const float *force,
                             const float *pitch, float *out, int n)
{
    float forces[MULTI_MODE_CHUNK + 2], drive[MULTI_MODE_CHUNK], sum[MULTI_MODE_CHUNK];
    multi_mode_forces(x, force, forces, drive, n);
    const float level = x->amp_highpass.getValue(), modulation = x->head.bank.modulation;
    const bool residual = x->amp_highpass.getMidiValue() > 0;
    const bool asked = x->head.bank.recompute != 0;
    x->head.bank.recompute = 0;
    int start = 0, gate = x->gate, countdown = x->countdown;
    float last_pitch = x->last_pitch;
    for (int k = 0; k < n; ++k)
    {
        if (!residual && countdown < 0 && k + 4 <= n && (k > 0 || !asked))
        {
            k = multi_mode_skip_quiet(damper, pitch, k, n,
                                      t_multi_mode_quiet(gate, modulation, last_pitch));
            if (k == n)
                break;
        }
        const int high = damper[k] >= MULTI_MODE_GATE ? 1 : 0;
        bool now = high != gate || (k == 0 && asked);
        gate = high;
        // Held at -1 once run out, so a long-running module never wraps it.
        const int before = countdown;
        if (before >= 0)
            countdown = before - 1;
        float d = 0.0f;
        if (now || before < 0)
        {
            d = modulation * multi_mode_finite(pitch[k]);
            now = now || fabsf(d - last_pitch) > 1e-5f;
        }
        if (now)
        {
            multi_mode_render_stretch(x, drive, sum, out, start, k, residual);
            start = k;
            x->gate = gate;
            multi_mode_recompute(x, d);
            countdown = x->countdown;
            last_pitch = x->last_pitch;
        }
        if (residual) // the residue waits in the output until the modes' sum joins it
            out[k] = level * multi_mode_residue(x, forces[k + 2], forces[k + 1], forces[k]);
    }
    x->gate = gate;
    x->countdown = countdown;
    if (!residual)
    {
        multi_mode_render_stretch(x, drive, sum, out, start, n, false);
        return;
    }
    modal_bank_render(&x->head.bank, drive, sum, start, n);
    const float amplitude = x->head.bank.amplitude;
    const __m128 a = _mm_set1_ps(amplitude);
    int k = 0;
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(out + k,
                      _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(sum + k), _mm_loadu_ps(out + k)), a));
    for (; k < n; ++k)
        out[k] = (sum[k] + out[k]) * amplitude;
}

static void multi_mode_process(t_module *m, int n)
{
    t_multi_mode *x = (t_multi_mode *)m;
    const float *damper = module_input(m, 1);
    const float *force = module_input(m, 2);
    const float *pitch = module_input(m, 3);
    float *out = module_output(m, 1);
    for (int k = 0; k < n; k += MULTI_MODE_CHUNK)
    {
        const int c = n - k < MULTI_MODE_CHUNK ? n - k : MULTI_MODE_CHUNK;
        multi_mode_chunk(x, damper + k, force + k, pitch + k, out + k, c);
    }
    x->head.bank.recompute = 0;
}

static void multi_mode_tick(t_module *m)
{
    t_multi_mode *x = (t_multi_mode *)m;
    const float in = multi_mode_finite(module_input(m, 2)[0]);
    const bool high = module_input(m, 1)[0] >= MULTI_MODE_GATE;
    if (high && x->gate == 0)
    {
        x->head.bank.recompute = 1;
        x->gate = 1;
    }
    else if (!high && x->gate == 1)
    {
        x->head.bank.recompute = 1;
        x->gate = 0;
    }
    const int before = x->countdown;
    if (before >= 0)
        x->countdown = before - 1;
    if (before < 0 || x->head.bank.recompute != 0)
    {
        x->countdown = MULTI_MODE_COUNTDOWN;
        const float fd = high ? 1.0f : 500.0f;
        const float p =
            fast_exp2(x->head.bank.modulation * multi_mode_finite(module_input(m, 3)[0]));
        t_modal_bank *b = &x->head.bank;
        if (p != x->pitch_factor || x->head.bank.recompute != 0)
        {
            x->pitch_factor = p;
            b->active_count = b->mode_count;
            for (int j = 0; j < b->mode_count; ++j)
            {
                const float g = b->omega[j] * p;
                if (!(g <= MODAL_BANK_NYQUIST_GUARD))
                {
                    b->active_count = j;
                    break;
                }
                const float rho = fast_exp2(
                    -(fd * b->damping_per_sample[j] *
                      fast_exp2((sqrtf(g / b->omega[0]) - 1.0f) * x->head.bank.damp_freq)));
                x->tick_gain[j] = sinf(g) * b->mode_gain[j] * rho;
                b->a1[j] = -2.0f * cosf(g) * rho;
                b->a2[j] = rho * rho;
            }
        }
        x->head.bank.recompute = 0;
    }
    const t_modal_bank *b = &x->head.bank;
    float s = 0.0f;
    for (int j = 0; j < b->active_count; ++j)
    {
        const float y = x->tick_gain[j] * in - b->a1[j] * b->y1[j] - b->a2[j] * b->y2[j];
        b->y2[j] = b->y1[j];
        b->y1[j] = y;
        s += y;
    }
    module_output(m, 1)[0] = s * x->head.bank.amplitude;
}

static const t_bank_control_id multi_mode_controls[] = {{AMPLITUDE_PARAM, BANK_AMPLITUDE},
                                                        {DAMPING_PARAM, BANK_DAMPING},
                                                        {DAMP_FREQ_PARAM, BANK_DAMP_FREQ},
                                                        {MODULATION_PARAM, BANK_MODULATION},
                                                        {FREQ_DEV_PARAM, BANK_FREQ_DEV},
                                                        {AMP_FREQ_PARAM, BANK_AMP_FREQ},
                                                        {0, BANK_NO_CONTROL}};

static int multi_mode_set_parameter(t_module *m, t_message *message)
{
    t_multi_mode *x = (t_multi_mode *)m;
    float v = 0.0f;
    if (!message_midi_value(message, &v) || !isfinite(v))
        v = 0.0f;
    const t_bank_control control = modal_bank_control(multi_mode_controls, message->id);
    if (control != BANK_NO_CONTROL)
        modal_bank_set_control(&x->head.bank, control, v);
    else if (message->id == AMP_HIGHPASS_PARAM)
    {
        if (message->kind == MESSAGE_MIDI_FLOAT)
            x->amp_highpass.setMidiValueFloat(v);
        else
            x->amp_highpass.setMidiValue((int)v);
    }
    return 0;
}

static int multi_mode_get_parameter(t_module *m, int id, t_message *out)
{
    const t_multi_mode *x = (const t_multi_mode *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    const t_bank_control control = modal_bank_control(multi_mode_controls, id);
    if (control != BANK_NO_CONTROL)
        out->value.i = modal_bank_report_control(&x->head.bank, control);
    else if (id == AMP_HIGHPASS_PARAM)
        out->value.i = x->amp_highpass.getMidiValue();
    else
        return 1;
    return 0;
}

static int multi_mode_save_state(t_module *m, std::ostream &out, const char *indent)
{
    // This bank's amp_freq field has one blank fewer than the others.
    modal_bank_save_state(&((const t_multi_mode *)m)->head.bank, out, indent, " amp_freq    ");
    return 0;
}

static const int multi_mode_reported[] = {DAMPING_PARAM, DAMP_FREQ_PARAM, AMP_FREQ_PARAM,
                                          AMPLITUDE_PARAM, MODULATION_PARAM};

static int multi_mode_load_state(t_module *m, std::istream &in)
{
    ((t_multi_mode *)m)->head.bank.amp_freq = 0.0f;
    modal_bank_module_load_state(m, in, nullptr, multi_mode_reported,
                                 (int)(sizeof multi_mode_reported / sizeof *multi_mode_reported));
    return 0;
}

static void multi_mode_destroy(t_module *m)
{
    t_multi_mode *x = (t_multi_mode *)m;
    modal_bank_module_destroy(m);
    free(x->tick_gain);
    x->tick_gain = nullptr;
    x->amp_highpass.~SquareParameter();
}

t_module *multi_mode_from_table(float sample_rate, int count, t_mode_table *table, int excitation,
                                int listening, const char *name)
{
    if (table == nullptr)
        return nullptr;
    t_multi_mode *x = (t_multi_mode *)calloc(1, sizeof *x);
    if (x == nullptr)
    {
        mode_table_free(table);
        return nullptr;
    }
    module_init(&x->head.module, 3, 1);
    new (&x->amp_highpass) SquareParameter();
    x->head.module.destroy = multi_mode_destroy;
    module_set_names(&x->head.module, "multi_mode", name);
    const bool ok =
        modal_bank_build(&x->head.bank, sample_rate, count, table, &excitation, &listening);
    x->tick_gain = float_vector_alloc(MODAL_BANK_MAX_MODES);
    if (!ok || x->tick_gain == nullptr)
    {
        module_free(&x->head.module);
        return nullptr;
    }
    x->excitation_point = excitation;
    x->listening_point = listening;
    x->pitch_factor = 1.1f;
    x->countdown = MULTI_MODE_COUNTDOWN;
    x->amp_highpass.init(AMP_HIGHPASS_PARAM, 0.0f, 4.0f, 0.0f, "amp_highpass", 0);
    for (t_smooth_var t_multi_mode::*v : multi_mode_highpass)
        (x->*v).rampLength = 30;
    x->hp_a0.current = x->hp_a0.target = 0.1f;
    if (x->head.bank.mode_count >= 1)
    {
        const float w = x->head.bank.omega[x->head.bank.mode_count - 1];
        if (w <= MODAL_BANK_NYQUIST_GUARD)
        {
            const float lifted = fmaxf(w, MULTI_MODE_LOWEST_HP);
            multi_mode_target_highpass(x, cosf(lifted), sinf(lifted) * 0.5f);
        }
        else
            multi_mode_target_highpass(x, -0.95105648f, 0.1545085f);
    }
    x->head.module.tick = multi_mode_tick;
    x->head.module.process = multi_mode_process;
    x->head.module.set_parameter = multi_mode_set_parameter;
    x->head.module.get_parameter = multi_mode_get_parameter;
    x->head.module.save_state = multi_mode_save_state;
    x->head.module.load_state = multi_mode_load_state;
    x->head.module.set_sample_rate = modal_bank_module_set_sample_rate;
    return &x->head.module;
}
