// The product voice's filter. Input 1 the audio; inputs 2 to 4 move the cutoff in octaves
// (keyboard, LFO, envelope), inputs 5 to 7 the resonance; output 1 the filtered signal. Modes:
// low-pass, band-pass, notch, high-pass (12 or 24 dB) and two vowel modes of three formants.
// Coefficients are recomputed every 31st sample and glide over 30; a sudden modulation jump
// mutes the input while they snap. A slave follows the cutoff of a master filter of this type.
#include "modular/live_module_handles.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/wires.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/filter_drive.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/vowel_formants.h"
#include "parameters/DirectParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#define FILTER_HISTORY_ENTRIES 512         // control updates per block at most, one per sample
#define FILTER_UPDATE_PERIOD   30          // samples between control updates, minus one
#define FILTER_SMOOTHER_STEPS  200         // control updates over which cutoff and resonance glide
#define FILTER_JUMP_OCTAVES    0.07692308f // 1/13 octave

typedef Parameter_T<LinearDriver, ParameterIntValue> IntParameter;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> ExponentialParameter;
typedef Parameter_T<SquareDriver, ParameterFloatValue> SquareParameter;
typedef Parameter_T<QuadDriver, ParameterFloatValue> QuadParameter;

enum
{
    CUTOFF_PARAM = 2,
    RESONANCE_PARAM = 3,
    ON_OFF_PARAM = 65535
};

enum
{
    LOWPASS = 0,
    BANDPASS = 1,
    NOTCH = 2,
    HIGHPASS = 3,
    VOWEL = 4,
    VOWEL_PRESENCE = 5
};

// The inputs of a coefficient design. The same inputs give the same targets, and those leave
// ramps at rest as they are, so a control update whose design is unchanged skips that work.
typedef struct t_filter_design
{
    int32_t type, resp;
    float inputs[4]; // filter modes: omega, modulation, Q, resonance modulation; vowel modes:
                     // cutoff MIDI, resonance MIDI, modulation, resonance modulation
    uint8_t known;
} t_filter_design;

// Bit for bit, so a NaN or a signed zero is never taken for another value.
static bool filter_same_design(const t_filter_design &a, const t_filter_design &b)
{
    if (!a.known || !b.known || a.type != b.type || a.resp != b.resp)
        return false;
    return memcmp(a.inputs, b.inputs, sizeof a.inputs) == 0;
}

typedef struct t_pm_multimode_filter
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    IntParameter on_off;
    ExponentialParameter cutoff;    // Hz
    ExponentialParameter resonance; // Q
    SquareParameter kbd_cutoff;     // octaves per unit of input 2
    IntParameter kbd_cutoff_inv;
    SquareParameter lfo_cutoff; // input 3
    IntParameter lfo_cutoff_inv;
    QuadParameter env_cutoff; // input 4
    IntParameter env_cutoff_inv;
    SquareParameter kbd_q; // Q octaves per unit of input 5
    IntParameter kbd_q_inv;
    SquareParameter lfo_q; // input 6
    IntParameter lfo_q_inv;
    SquareParameter env_q; // input 7
    IntParameter env_q_inv;
    IntParameter type;
    IntParameter resp;
    IntParameter drive;
    IntParameter slave_mode;
    DirectParameter cutoff_modulator;     // 4 x value octaves of cutoff
    DirectParameter lfo_cutoff_modulator; // 4 x value added to the LFO amount
    DirectParameter env_cutoff_modulator; // 4 x value added to the envelope amount

    RampedBiquad sections[3]; // A: filter modes and the first formant; B, C: formants 2 and 3
    float cutoff_omega;       // radians per sample, unmodulated
    int32_t countdown;
    t_smooth_var cutoff_hz, resonance_q, cutoff_midi, resonance_midi;
    float last_cutoff_modulation, last_resonance_modulation; // octaves
    float x1, x2;                                            // filter input history
    float a1_out, a2_out;                                    // section A output history
    float b1_out, b2_out;                                    // second section (24 dB)
    float f2_1, f2_2;                                        // second formant
    float f3_1, f3_2;                                        // third formant
    float presence_gain, presence_negative_gain, presence_feedback, presence_state;
    t_module_handle master;
    int32_t live_slot;
    float cutoff_history[FILTER_HISTORY_ENTRIES];     // radians per sample
    float modulation_history[FILTER_HISTORY_ENTRIES]; // octaves
    int32_t history_index;
    t_smooth_var fade; // input gain; rampLength is the fade-in length
    const t_vowel_formants *vowels;
    t_filter_design design; // what the coefficient targets were last computed from
} t_pm_multimode_filter;

static const char pm_multimode_filter_kind = 0; // its address tags this type's live modules

// Per-block modulation amounts, signed by their "_inv" switches.
typedef struct t_filter_amounts
{
    float kbd, lfo, env, offset; // cutoff, octaves per unit; offset in octaves
    float kbd_q, lfo_q, env_q;
} t_filter_amounts;

static float signed_amount(float amount, const IntParameter &inverted)
{
    return inverted.getMidiValue() > 0 ? -amount : amount;
}

static t_filter_amounts filter_amounts(const t_pm_multimode_filter *x)
{
    t_filter_amounts a;
    a.kbd = signed_amount(x->kbd_cutoff.getValue(), x->kbd_cutoff_inv);
    a.lfo = signed_amount(x->lfo_cutoff.getValue() + 4.0f * x->lfo_cutoff_modulator.value,
                          x->lfo_cutoff_inv);
    a.env = signed_amount(x->env_cutoff.getValue() + 4.0f * x->env_cutoff_modulator.value,
                          x->env_cutoff_inv);
    a.offset = 4.0f * x->cutoff_modulator.value;
    a.kbd_q = signed_amount(x->kbd_q.getValue(), x->kbd_q_inv);
    a.lfo_q = signed_amount(x->lfo_q.getValue(), x->lfo_q_inv);
    a.env_q = signed_amount(x->env_q.getValue(), x->env_q_inv);
    return a;
}

static bool filter_is_vowel(const t_pm_multimode_filter *x)
{
    const int type = x->type.getMidiValue();
    return type == VOWEL || type == VOWEL_PRESENCE;
}

static int filter_sections_in_use(const t_pm_multimode_filter *x)
{
    return filter_is_vowel(x) ? 3 : 1;
}

// Limited to [low, high]; a NaN takes the low end.
static float clamp_or_low(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

static void filter_vowel_targets(t_pm_multimode_filter *x, float modulation, float resonance_mod)
{
    const bool sharp = x->resp.getMidiValue() != 0;
    const float alpha_scale = sharp ? 0.011111111f : 0.025f; // 1 / (2 Qf), Qf 45 or 20
    const float level_scale = 8.0f * sqrtf(sharp ? 45.0f : 20.0f);
    const float p = clamp_or_low(x->resonance_midi.current + 64.0f * resonance_mod, 0.0f, 126.9f);
    const int i = (int)p;
    const float f = p - (float)i;
    const float shift = fast_exp2(0.015748031f * x->cutoff_midi.current - 1.0f + modulation);
    const t_vowel_formants &row = x->vowels[i];
    const t_vowel_formants &next = x->vowels[i + 1];
    for (int k = 0; k < 3; ++k)
    {
        const float frequency = (row.frequency[k] * (1.0f - f) + next.frequency[k] * f) * shift;
        const float w =
            clamp_or_low(frequency * 6.2831855f / x->sample_rate, 0.0018849557f, 2.8274333f);
        const float alpha = sinf(w) * alpha_scale;
        const float level = (row.level[k] * (1.0f - f) + next.level[k] * f) * level_scale;
        x->sections[k].setTargets(alpha, 0.0f, -alpha, 1.0f + alpha, -2.0f * cosf(w), 1.0f - alpha,
                                  level);
    }
}

static void filter_mode_targets(t_pm_multimode_filter *x, float omega, float modulation,
                                float resonance_mod)
{
    const int type = x->type.getMidiValue();
    const bool two_sections = x->resp.getMidiValue() != 0;
    const float q = x->resonance_q.current;
    // The two sections of 24 dB share the resonance: each takes its square root.
    const float shared_q = two_sections ? sqrtf(q) : q;
    RampedBiquad &a = x->sections[0];
    switch (type)
    {
        case BANDPASS:
            a.setBandpassModulated(omega, modulation, q, resonance_mod);
            break;
        case NOTCH:
            a.setNotchModulated(omega, modulation, q, resonance_mod);
            break;
        case HIGHPASS:
            a.setHighpassModulated(omega, modulation, shared_q, resonance_mod);
            break;
        default:
            a.setLowpassModulated(omega, modulation, shared_q, resonance_mod);
            break;
    }
}

// The master this slave follows, while it lives.
static const t_pm_multimode_filter *filter_master(const t_pm_multimode_filter *x)
{
    if (x->slave_mode.getMidiValue() != 1)
        return nullptr;
    return (const t_pm_multimode_filter *)live_module_get(x->master, &pm_multimode_filter_kind);
}

static bool section_ramping(const RampedBiquad &s)
{
    return s.b0.remaining > 0 || s.b1.remaining > 0 || s.b2.remaining > 0 || s.a0.remaining > 0 ||
           s.a1.remaining > 0 || s.a2.remaining > 0 || s.gain.remaining > 0;
}

static bool filter_sections_ramping(const t_pm_multimode_filter *x, int sections)
{
    for (int k = 0; k < sections; ++k)
        if (section_ramping(x->sections[k]))
            return true;
    return false;
}

static void filter_control_update(t_pm_multimode_filter *x, float modulation, float resonance_mod)
{
    x->cutoff_hz.step();
    x->cutoff_midi.step();
    x->resonance_q.step();
    x->resonance_midi.step();
    const int index = x->history_index;
    float omega;
    const t_pm_multimode_filter *master = filter_master(x);
    if (master != nullptr)
    {
        omega = master->cutoff_history[index];
        modulation += master->modulation_history[index];
        if (!filter_is_vowel(x))
        {
            const int midi = x->cutoff.getMidiValue();
            modulation += midi == 127 ? 2.0f : (float)(midi - 64) * 0.03125f;
        }
    }
    else
        omega = x->cutoff_hz.current * 6.2831855f / x->sample_rate;
    x->cutoff_omega = x->cutoff_hz.current * 6.2831855f / x->sample_rate;
    x->cutoff_history[index] = omega;
    x->modulation_history[index] = modulation;
    if (index < FILTER_HISTORY_ENTRIES - 1)
        x->history_index = index + 1;

    const bool vowel = filter_is_vowel(x);
    t_filter_design design{x->type.getMidiValue(), x->resp.getMidiValue(), {}, 1};
    design.inputs[0] = vowel ? x->cutoff_midi.current : omega;
    design.inputs[1] = vowel ? x->resonance_midi.current : x->resonance_q.current;
    design.inputs[2] = modulation;
    design.inputs[3] = resonance_mod;
    if (!filter_same_design(design, x->design) ||
        filter_sections_ramping(x, filter_sections_in_use(x)))
    {
        if (vowel)
            filter_vowel_targets(x, modulation, resonance_mod);
        else
            filter_mode_targets(x, omega, modulation, resonance_mod);
        x->design = design;
    }

    if (x->fade.target == 0.0f)
    {
        for (int k = 0; k < filter_sections_in_use(x); ++k)
            x->sections[k].snapToTargets();
        x->fade.rampTo(1.0f);
    }
}

static void filter_start_mute(t_pm_multimode_filter *x)
{
    const int d = (int)(0.001f * x->sample_rate);
    x->fade.target = 0.0f;
    x->countdown = 3 * d;
    if (x->fade.current == 0.0f)
        return;
    if (d > 0)
    {
        x->fade.remaining = d;
        x->fade.increment = -x->fade.current / (float)d;
    }
    else
    {
        x->fade.current = 0.0f;
        x->fade.remaining = 0;
    }
}

// The current ramp values of one coefficient set, held in registers while they stand still.
typedef struct t_section_values
{
    float b0, b1, b2, a0, a1, a2, gain;
} t_section_values;

static t_section_values section_values(const RampedBiquad &s)
{
    return t_section_values{s.b0.current, s.b1.current, s.b2.current,  s.a0.current,
                            s.a1.current, s.a2.current, s.gain.current};
}

// The filter histories, copied into locals for a block so the recursion never goes through
// memory between samples.
typedef struct t_filter_history
{
    float x1, x2;     // input
    float a1, a2;     // set A's output
    float b1, b2;     // second section (24 dB)
    float f2_1, f2_2; // second formant
    float f3_1, f3_2; // third formant
    float presence;   // presence high-pass state
} t_filter_history;

static t_filter_history filter_history_load(const t_pm_multimode_filter *x)
{
    return t_filter_history{x->x1,   x->x2,   x->a1_out, x->a2_out, x->b1_out,        x->b2_out,
                            x->f2_1, x->f2_2, x->f3_1,   x->f3_2,   x->presence_state};
}

static void filter_history_store(t_pm_multimode_filter *x, const t_filter_history &h)
{
    x->x1 = h.x1;
    x->x2 = h.x2;
    x->a1_out = h.a1;
    x->a2_out = h.a2;
    x->b1_out = h.b1;
    x->b2_out = h.b2;
    x->f2_1 = h.f2_1;
    x->f2_2 = h.f2_2;
    x->f3_1 = h.f3_1;
    x->f3_2 = h.f3_2;
    x->presence_state = h.presence;
}

// One sample of a filter mode: one section at 12 dB, two in series at 24 dB.
template <bool two_sections>
static inline float filter_mode_sample(const t_section_values &a, t_filter_history &h, float in)
{
    const float y =
        (a.b0 * in + a.b1 * h.x1 + a.b2 * h.x2 - a.a1 * h.a1 - a.a2 * h.a2) / a.a0 + 1e-22f;
    float out = y;
    if (two_sections)
    {
        out = (a.b0 * y + a.b1 * h.a1 + a.b2 * h.a2 - a.a1 * h.b1 - a.a2 * h.b2) / a.a0 + 1e-22f;
        h.b2 = h.b1;
        h.b1 = out;
    }
    h.x2 = h.x1;
    h.x1 = in;
    h.a2 = h.a1;
    h.a1 = y;
    return a.gain * out;
}

static inline float formant(const t_section_values &s, float in, float x1, float x2, float y1,
                            float y2)
{
    return (s.b0 * in + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2) / s.a0;
}

template <bool presence>
static inline float filter_vowel_sample(const t_pm_multimode_filter *x, const t_section_values *s,
                                        t_filter_history &h, float in)
{
    const float u1 = formant(s[0], in, h.x1, h.x2, h.a1, h.a2);
    const float u2 = formant(s[1], in, h.x1, h.x2, h.f2_1, h.f2_2);
    const float u3 = formant(s[2], in, h.x1, h.x2, h.f3_1, h.f3_2);
    h.x2 = h.x1;
    h.x1 = in;
    h.a2 = h.a1;
    h.a1 = u1;
    h.f2_2 = h.f2_1;
    h.f2_1 = u2;
    h.f3_2 = h.f3_1;
    h.f3_1 = u3;
    float out = s[0].gain * u1 - s[1].gain * u2 + s[2].gain * u3;
    if (presence)
    {
        const float v = out - x->presence_feedback * h.presence;
        out = x->presence_gain * v + x->presence_negative_gain * h.presence;
        h.presence = v;
    }
    return out;
}

enum
{
    PATH_ONE_SECTION,
    PATH_TWO_SECTIONS,
    PATH_VOWEL,
    PATH_VOWEL_PRESENCE
};

// The ramps of the sets in use and the fade; while none runs, stepping them changes nothing.
static bool filter_ramps_running(const t_pm_multimode_filter *x, int sections)
{
    return x->fade.remaining > 0 || filter_sections_ramping(x, sections);
}

// An input that was no number would otherwise stay in the recursion for good. By value, so the
// history never needs an address and stays in registers through the block.
static t_filter_history filter_history_if_finite(const t_filter_history &h)
{
    const float values[] = {h.x1,   h.x2,   h.a1,   h.a2,   h.b1,      h.b2,
                            h.f2_1, h.f2_2, h.f3_1, h.f3_2, h.presence};
    for (float v : values)
        if (!isfinite(v))
            return t_filter_history{};
    return h;
}

typedef struct t_filter_inputs
{
    const float *in, *kbd, *lfo, *env, *kbd_q, *lfo_q, *env_q;
} t_filter_inputs;

// The block of one path. Coefficients and the fade gain are read back from their ramps only
// when something may have moved them: a control update, a mute, or a step of a running ramp.
template <int path>
static void filter_run(t_pm_multimode_filter *x, const t_filter_amounts &a,
                       const t_filter_inputs &p, float *out, int n)
{
    const bool vowel = path == PATH_VOWEL || path == PATH_VOWEL_PRESENCE;
    const int sections = vowel ? 3 : 1;
    t_filter_history h = filter_history_load(x);
    t_section_values c[3];
    const auto reload = [&]()
    {
        for (int k = 0; k < sections; ++k)
            c[k] = section_values(x->sections[k]);
        return x->fade.current;
    };
    float fade = reload();
    bool running = filter_ramps_running(x, sections);
    int countdown = x->countdown;
    float last_mod = x->last_cutoff_modulation, last_rmod = x->last_resonance_modulation;
    for (int i = 0; i < n; ++i)
    {
        --countdown;
        const float mod = a.kbd * p.kbd[i] + a.lfo * p.lfo[i] + a.offset + a.env * p.env[i];
        const float rmod = a.kbd_q * p.kbd_q[i] + a.lfo_q * p.lfo_q[i] + a.env_q * p.env_q[i];
        if (!(fabsf(mod - last_mod) <= FILTER_JUMP_OCTAVES) ||
            !(fabsf(rmod - last_rmod) <= FILTER_JUMP_OCTAVES))
        {
            x->countdown = countdown;
            filter_start_mute(x);
            countdown = x->countdown;
            fade = x->fade.current;
            running = filter_ramps_running(x, sections);
        }
        last_mod = mod;
        last_rmod = rmod;
        if (countdown < 0)
        {
            filter_control_update(x, mod, rmod);
            countdown = FILTER_UPDATE_PERIOD;
            fade = reload();
            running = filter_ramps_running(x, sections);
        }
        const float input = fade * p.in[i] + 1e-22f;
        if (path == PATH_ONE_SECTION)
            out[i] = filter_mode_sample<false>(c[0], h, input);
        else if (path == PATH_TWO_SECTIONS)
            out[i] = filter_mode_sample<true>(c[0], h, input);
        else
            out[i] = filter_vowel_sample<path == PATH_VOWEL_PRESENCE>(x, c, h, input);
        if (running)
        {
            for (int k = 0; k < sections; ++k)
                x->sections[k].stepRamps();
            x->fade.step();
            fade = reload();
            running = filter_ramps_running(x, sections);
        }
    }
    x->countdown = countdown;
    x->last_cutoff_modulation = last_mod;
    x->last_resonance_modulation = last_rmod;
    filter_history_store(x, filter_history_if_finite(h));
}

static void pm_multimode_filter_process(t_module *m, int n)
{
    t_pm_multimode_filter *x = (t_pm_multimode_filter *)m;
    const t_filter_amounts a = filter_amounts(x);
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    if (x->on_off.getMidiValue() == 0)
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
        return;
    }
    const t_filter_inputs inputs{in,
                                 module_input(m, 2),
                                 module_input(m, 3),
                                 module_input(m, 4),
                                 module_input(m, 5),
                                 module_input(m, 6),
                                 module_input(m, 7)};
    x->history_index = 0;
    const int type = x->type.getMidiValue();
    if (type == VOWEL_PRESENCE)
        filter_run<PATH_VOWEL_PRESENCE>(x, a, inputs, out, n);
    else if (type == VOWEL)
        filter_run<PATH_VOWEL>(x, a, inputs, out, n);
    else if (x->resp.getMidiValue() != 0)
        filter_run<PATH_TWO_SECTIONS>(x, a, inputs, out, n);
    else
        filter_run<PATH_ONE_SECTION>(x, a, inputs, out, n);
    filter_drive(x->drive.getMidiValue(), out, n);
}


static void filter_rest_smoothers(t_pm_multimode_filter *x)
{
    const float values[4] = {x->cutoff.getValue(), (float)x->cutoff.getMidiValue(),
                             x->resonance.getValue(), (float)x->resonance.getMidiValue()};
    t_smooth_var *smoothers[4] = {&x->cutoff_hz, &x->cutoff_midi, &x->resonance_q,
                                  &x->resonance_midi};
    for (int k = 0; k < 4; ++k)
        *smoothers[k] = t_smooth_var{values[k], values[k], 0.0f, 0, FILTER_SMOOTHER_STEPS};
}

static void filter_rest_fade(t_pm_multimode_filter *x)
{
    x->fade = t_smooth_var{0.0f, 0.0f, 0.0f, 0,
                           parameter_math::truncToInt(0.0033333334f * x->sample_rate)};
}

static void pm_multimode_filter_reset(t_module *m)
{
    t_pm_multimode_filter *x = (t_pm_multimode_filter *)m;
    filter_rest_smoothers(x);
    filter_rest_fade(x);
    for (RampedBiquad &section : x->sections)
        section.snapToTargets();
    x->countdown = 0;
    x->x1 = x->x2 = x->a1_out = x->a2_out = x->b1_out = x->b2_out = 0.0f;
    x->f2_1 = x->f2_2 = x->f3_1 = x->f3_2 = 0.0f;
    x->cutoff_omega = x->cutoff.getValue() * 6.2831855f / x->sample_rate;
}

static void pm_multimode_filter_parameter_changed(t_module *m, int id, intptr_t)
{
    t_pm_multimode_filter *x = (t_pm_multimode_filter *)m;
    if (id == CUTOFF_PARAM)
    {
        x->cutoff_hz.rampTo(x->cutoff.getValue());
        x->cutoff_midi.rampTo((float)x->cutoff.getMidiValue());
    }
    else if (id == RESONANCE_PARAM)
    {
        x->resonance_q.rampTo(x->resonance.getValue());
        x->resonance_midi.rampTo((float)x->resonance.getMidiValue());
    }
}

static int pm_multimode_filter_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_MASTER_FILTER ? 1 : 0;
}

// The master arrives as the start of another module's private data: kept only as a handle to a
// live module of exactly this type; anything else, and null, detaches.
static int pm_multimode_filter_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_MASTER_FILTER)
        return 0;
    va_list args;
    va_start(args, kind);
    void *data = setup_read_master_filter(args);
    va_end(args);
    ((t_pm_multimode_filter *)m)->master =
        live_module_find_by_data(data, &pm_multimode_filter_kind);
    return 0;
}

static void pm_multimode_filter_destroy(t_module *m)
{
    t_pm_multimode_filter *x = (t_pm_multimode_filter *)m;
    live_module_leave(x->live_slot);
    for (IntParameter *p :
         {&x->on_off, &x->kbd_cutoff_inv, &x->lfo_cutoff_inv, &x->env_cutoff_inv, &x->kbd_q_inv,
          &x->lfo_q_inv, &x->env_q_inv, &x->type, &x->resp, &x->drive, &x->slave_mode})
        p->~IntParameter();
    x->cutoff.~ExponentialParameter();
    x->resonance.~ExponentialParameter();
    for (SquareParameter *p : {&x->kbd_cutoff, &x->lfo_cutoff, &x->kbd_q, &x->lfo_q, &x->env_q})
        p->~SquareParameter();
    x->env_cutoff.~QuadParameter();
    for (DirectParameter *p :
         {&x->cutoff_modulator, &x->lfo_cutoff_modulator, &x->env_cutoff_modulator})
        p->~DirectParameter();
}

static void filter_construct_parameters(t_pm_multimode_filter *x)
{
    for (IntParameter *p :
         {&x->on_off, &x->kbd_cutoff_inv, &x->lfo_cutoff_inv, &x->env_cutoff_inv, &x->kbd_q_inv,
          &x->lfo_q_inv, &x->env_q_inv, &x->type, &x->resp, &x->drive, &x->slave_mode})
        new (p) IntParameter();
    new (&x->cutoff) ExponentialParameter();
    new (&x->resonance) ExponentialParameter();
    for (SquareParameter *p : {&x->kbd_cutoff, &x->lfo_cutoff, &x->kbd_q, &x->lfo_q, &x->env_q})
        new (p) SquareParameter();
    new (&x->env_cutoff) QuadParameter();
    for (DirectParameter *p :
         {&x->cutoff_modulator, &x->lfo_cutoff_modulator, &x->env_cutoff_modulator})
        new (p) DirectParameter();
}

static void filter_init_modulator(DirectParameter &p, int id, const char *name)
{
    p.index = id;
    p.name = name;
    p.minimum = -1.0f;
    p.maximum = 1.0f;
    p.value = 0.0f;
}

static void filter_register_parameters(t_pm_multimode_filter *x)
{
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->cutoff.init(CUTOFF_PARAM, 30.0f, 22000.0f, 1000.0f, "cutoff", 3);
    x->resonance.init(RESONANCE_PARAM, 0.1f, 120.0f, 1.0f, "resonance", 2);
    x->kbd_cutoff.init(4, 0.0f, 4.0f, 0.0f, "kbd_cutoff", 1);
    x->kbd_cutoff_inv.init(5, 0.0f, 1.0f, 0.0f, "kbd_cutoff_inv", 0);
    x->lfo_cutoff.init(6, 0.0f, 4.0f, 0.0f, "lfo_cutoff", 1);
    x->lfo_cutoff_inv.init(7, 0.0f, 1.0f, 0.0f, "lfo_cutoff_inv", 0);
    x->env_cutoff.init(8, 0.0f, 16.0f, 0.0f, "env_cutoff", 1);
    x->env_cutoff_inv.init(9, 0.0f, 1.0f, 0.0f, "env_cutoff_inv", 0);
    x->kbd_q.init(10, 0.0f, 4.0f, 0.0f, "kbd_Q", 1);
    x->kbd_q_inv.init(11, 0.0f, 1.0f, 0.0f, "kbd_Q_inv", 0);
    x->lfo_q.init(12, 0.0f, 4.0f, 0.0f, "lfo_Q", 1);
    x->lfo_q_inv.init(13, 0.0f, 1.0f, 0.0f, "lfo_Q_inv", 0);
    x->env_q.init(14, 0.0f, 4.0f, 0.0f, "env_Q", 1);
    x->env_q_inv.init(15, 0.0f, 1.0f, 0.0f, "env_Q_inv", 0);
    x->type.init(16, 0.0f, 5.0f, 0.0f, "type", 0);
    x->resp.init(17, 0.0f, 1.0f, 1.0f, "resp", 0);
    x->drive.init(18, 0.0f, 6.0f, 0.0f, "drive", 0);
    x->slave_mode.init(19, 0.0f, 1.0f, 0.0f, "slave_mode", 0);
    filter_init_modulator(x->cutoff_modulator, 20, "cutoff_modulator");
    filter_init_modulator(x->lfo_cutoff_modulator, 21, "lfo_cutoff_modulator");
    filter_init_modulator(x->env_cutoff_modulator, 22, "env_cutoff_modulator");
    // Smoothers at rest on the defaults first, so registration starts no glide.
    filter_rest_smoothers(x);
    Parameter *in_order[] = {&x->on_off,
                             &x->cutoff,
                             &x->resonance,
                             &x->kbd_cutoff,
                             &x->kbd_cutoff_inv,
                             &x->lfo_cutoff,
                             &x->lfo_cutoff_inv,
                             &x->env_cutoff,
                             &x->env_cutoff_inv,
                             &x->kbd_q,
                             &x->kbd_q_inv,
                             &x->lfo_q,
                             &x->lfo_q_inv,
                             &x->env_q,
                             &x->env_q_inv,
                             &x->type,
                             &x->resp,
                             &x->drive,
                             &x->slave_mode,
                             &x->cutoff_modulator,
                             &x->lfo_cutoff_modulator,
                             &x->env_cutoff_modulator};
    for (Parameter *p : in_order)
        module_add_parameter(&x->module, p, 0);
}

t_module *create_pm_multimode_filter(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    const t_vowel_formants *vowels = vowel_formant_table();
    t_pm_multimode_filter *x = (t_pm_multimode_filter *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 7, 1);
    filter_construct_parameters(x);
    x->module.destroy = pm_multimode_filter_destroy;
    x->sample_rate = sample_rate;
    x->vowels = vowels;
    x->module.process = pm_multimode_filter_process;
    x->module.handle_message = pm_multimode_filter_handle_message;
    x->module.accepts_message = pm_multimode_filter_accepts_message;
    x->module.reset = pm_multimode_filter_reset;
    x->module.parameter_changed = pm_multimode_filter_parameter_changed;
    for (RampedBiquad &section : x->sections)
        section.init(sample_rate);
    filter_register_parameters(x);
    x->cutoff_omega = x->cutoff.getValue() * 6.2831855f / sample_rate;
    filter_rest_fade(x);
    const float k = tanf(9424.778f / sample_rate); // 2 pi x 1500 Hz
    x->presence_gain = 4.1f / (1.0f + k);
    x->presence_negative_gain = -x->presence_gain;
    x->presence_feedback = (k - 1.0f) / (k + 1.0f);
    x->master = no_module_handle;
    x->live_slot = live_module_enter(&x->module, &pm_multimode_filter_kind);
    module_set_names(&x->module, "pm_multimode_filter", name);
    return &x->module;
}
