// "vco": the catalogue oscillator. Sine, pulse, sawtooth, noise and a band-limited impulse train;
// inputs 1 and 2 move the pitch in octaves (scaled by freq_mod1 and freq_mod2), input 3 the pulse
// width; output 1 the wave. Pulse and sawtooth integrate a ring of four windowed-sinc edges;
// controls update every 21 samples. The per-sample and block forms differ in the pulse's limits
// and the sawtooth's slope.
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/dsp/smooth_var.h"
#include "modules/synthesis/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <mutex>
#include <ostream>
#include <stdlib.h>
#include <string.h>

#define VCO_SINC_SIZE      385 // 12 zero crossings, 32 entries per sample
#define VCO_SINC_LAST      383 // the last index that still has a right neighbour
#define VCO_CONTROL_PERIOD 20  // samples between control updates, minus one
#define VCO_RAMP_LENGTH    100 // control updates per period or pulse-width ramp
#define VCO_MIN_PERIOD     2.0f
#define VCO_MAX_PERIOD     1.0e7f // keeps every edge time far inside the int range
#define VCO_MIDDLE_C       8.031329f

enum
{
    COARSE_PARAM = 1,
    FINE_PARAM = 2,
    RANGE_PARAM = 3,
    WAVE_TYPE_PARAM = 4,
    FREQ_MOD1_PARAM = 5,
    FREQ_MOD2_PARAM = 6,
    PULSE_WIDTH_PARAM = 7,
    PULSE_WIDTH_MOD_PARAM = 8,
    FREQUENCY_READING = 9
};

enum
{
    WAVE_SINE = 0,
    WAVE_PULSE = 1,
    WAVE_SAW = 2,
    WAVE_NOISE = 3,
    WAVE_IMPULSES = 4
};

typedef struct t_vco_edge
{
    float amplitude;
    float time;     // samples since the edge's start; negative while it lies ahead
    float frac;     // of 32 x time
    int32_t index;  // floor of 32 x time, growing by 32 per sample
    float duration; // per-sample forms: wait until the next slot's edge
    int32_t kind;   // block-form pulse: which of the two durations follows
    struct t_vco_edge *next;
} t_vco_edge;

typedef struct t_vco
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t buffer_size; // kept, never used
    int32_t wave_type;   // 0 to 4; other values are stored and keep the kernels
    float range;         // octaves, -2 to 2
    float fine;          // octaves, -0.25 to 0.25
    float coarse;        // octaves above 1 Hz, 0 to 12
    float log2_rate;     // of the creation rate
    t_smooth_var period; // samples per cycle without modulation
    float freq_mod1, freq_mod2;
    t_smooth_var pulse_width; // fraction of the period
    float pending_slope, active_slope;
    float pulse_width_mod;
    float integrator;
    t_vco_edge edges[4];
    t_vco_edge *current; // block forms: the slot that started the last edge
    int32_t control_countdown;
    float current_period; // with modulation, from the last control update
    float sine_phase, sine_increment;
    float durations[2]; // block-form pulse: after a slot of kind 0 and of kind 1
} t_vco;

static float vco_sinc[VCO_SINC_SIZE];
static std::once_flag vco_sinc_once;

static void vco_fill_sinc(void)
{
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < VCO_SINC_SIZE; ++k)
    {
        const double x = k / 32.0 - 6.0;
        vco_sinc[k] =
            x == 0.0 ? 1.0f : (float)(sin(pi * x) / (pi * x) * 0.5 * (1.0 + cos(x * pi / 6.5)));
    }
}

// Edge times are bounded before the floor goes to an integer, whatever the durations hold.
static void vco_start_edge(t_vco_edge *e, float t)
{
    if (!(t > -VCO_MAX_PERIOD))
        t = -VCO_MAX_PERIOD;
    else if (t > VCO_MAX_PERIOD)
        t = VCO_MAX_PERIOD;
    const float scaled = 32.0f * t;
    const float whole = floorf(scaled);
    e->time = t;
    e->index = (int32_t)whole;
    e->frac = scaled - whole;
}

static float vco_edge_value(const t_vco_edge *e)
{
    if (e->index < 0 || e->index > VCO_SINC_LAST)
        return 0.0f;
    return e->amplitude *
           ((1.0f - e->frac) * vco_sinc[e->index] + e->frac * vco_sinc[e->index + 1]);
}

// An edge long past its impulse stops counting, so the index never overflows.
static void vco_grow_edge(t_vco_edge *e)
{
    if (e->index <= VCO_SINC_LAST)
        e->index += 32;
    e->time += 1.0f;
}

static float vco_sum_grown(t_vco *x)
{
    float sum = 0.0f;
    for (t_vco_edge &e : x->edges)
    {
        vco_grow_edge(&e);
        sum += vco_edge_value(&e);
    }
    return sum;
}

static float vco_sum_then_grow(t_vco *x)
{
    float sum = 0.0f;
    for (t_vco_edge &e : x->edges)
    {
        sum += vco_edge_value(&e);
        vco_grow_edge(&e);
    }
    return sum;
}

// The per-sample hand-on chain: an edge just reached starts the next one after its duration.
static bool vco_hand_on(t_vco *x)
{
    bool handed = false;
    for (t_vco_edge &e : x->edges)
        if (e.time >= 0.0f && e.time < 1.0f)
        {
            vco_start_edge(e.next, e.time - e.duration);
            handed = true;
        }
    return handed;
}

static bool vco_control_due(t_vco *x)
{
    if (x->control_countdown-- > 0)
        return false;
    x->control_countdown = VCO_CONTROL_PERIOD;
    return true;
}

static float vco_finite_or_zero(float v)
{
    return isfinite(v) ? v : 0.0f;
}

// Modulated period of input position i; a non-finite modulation counts as none.
static float vco_modulated_period(t_vco *x, int i)
{
    const float octaves = vco_finite_or_zero(x->freq_mod1 * module_input(&x->module, 1)[i] +
                                             x->freq_mod2 * module_input(&x->module, 2)[i]);
    const float pm = x->period.current / fast_exp2(octaves);
    if (!(pm >= VCO_MIN_PERIOD))
        return VCO_MIN_PERIOD;
    return pm > VCO_MAX_PERIOD ? VCO_MAX_PERIOD : pm;
}

static float vco_pulse_share(t_vco *x, int i, float pm)
{
    const float pwm = vco_finite_or_zero(module_input(&x->module, 3)[i]);
    return x->pulse_width.current * (1.0f + 0.8f * x->pulse_width_mod * pwm) * pm;
}

// Per-sample pulse and impulse train: the high time after each rising edge, at least 1.1.
static void vco_update_edges(t_vco *x, int i)
{
    x->period.step();
    x->pulse_width.step();
    const float pm = vco_modulated_period(x, i);
    x->current_period = pm;
    const float high = fmaxf(1.1f, vco_pulse_share(x, i, pm));
    for (int k = 0; k < 4; ++k)
        x->edges[k].duration = (k & 1) == 0 ? high : pm - high;
}

// ---- kernels ---------------------------------------------------------------------------------

static float vco_sine_sample(t_vco *x, int i)
{
    if (vco_control_due(x))
    {
        x->period.step();
        x->sine_increment = 1.0f / vco_modulated_period(x, i);
    }
    const float sum = x->sine_phase + x->sine_increment;
    float phase = fabsf(sum) >= 8388608.0f ? 0.0f : sum - floorf(sum);
    if (!(phase < 1.0f))
        phase = 0.0f;
    x->sine_phase = phase;
    return sine_polynomial(phase);
}

static void vco_tick_sine(t_module *m)
{
    module_output(m, 1)[0] = vco_sine_sample((t_vco *)m, 0);
}

static void vco_process_sine(t_module *m, int n)
{
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = vco_sine_sample((t_vco *)m, i);
}

static void vco_tick(t_module *m)
{
    t_vco *x = (t_vco *)m;
    if (vco_control_due(x))
        vco_update_edges(x, 0);
    const float sum = vco_sum_grown(x);
    vco_hand_on(x);
    float *out = module_output(m, 1);
    out[0] = 0.999995f * out[0] + sum;
}

// The next slot starts its edge once the current one's wait d has run out, at most a sample late.
static void vco_follow_current(t_vco *x, float d)
{
    if (d < -1.0f)
        return;
    x->current = x->current->next;
    vco_start_edge(x->current, d >= 0.0f ? -1.0f : d);
}

static void vco_process(t_module *m, int n)
{
    t_vco *x = (t_vco *)m;
    float *out = module_output(m, 1);
    float integrator = x->integrator;
    for (int i = 0; i < n; ++i)
    {
        if (vco_control_due(x))
        {
            x->period.step();
            x->pulse_width.step();
            const float pm = vco_modulated_period(x, i);
            x->current_period = pm;
            const float o = vco_pulse_share(x, i, pm);
            const bool narrow_low = o > pm - 4.0f;
            x->durations[0] = narrow_low ? 4.0f : pm - fmaxf(o, 4.0f);
            x->durations[1] = narrow_low ? pm - 4.0f : fmaxf(o, 4.0f);
        }
        vco_follow_current(x, x->current->time - x->durations[x->current->kind]);
        integrator = 0.999995f * integrator + vco_sum_then_grow(x);
        out[i] = integrator;
    }
    x->integrator = integrator;
}

static void vco_tick_saw(t_module *m)
{
    t_vco *x = (t_vco *)m;
    if (vco_control_due(x))
    {
        vco_update_edges(x, 0);
        for (t_vco_edge &e : x->edges)
            e.duration = x->current_period;
        x->pending_slope = 1.107f / x->current_period;
    }
    const float sum = vco_sum_grown(x);
    if (vco_hand_on(x))
        x->active_slope = x->pending_slope;
    float *out = module_output(m, 1);
    out[0] = 0.9995f * out[0] + sum - x->active_slope;
}

static void vco_process_saw(t_module *m, int n)
{
    t_vco *x = (t_vco *)m;
    float *out = module_output(m, 1);
    float integrator = x->integrator;
    for (int i = 0; i < n; ++i)
    {
        const float slope = x->active_slope; // the one in force before this sample's update
        if (vco_control_due(x))
        {
            x->period.step();
            x->current_period = vco_modulated_period(x, i);
            x->active_slope = 1.0f / x->current_period;
        }
        vco_follow_current(x, x->current->time - x->current_period);
        integrator = 0.9995f * integrator - slope + vco_sum_then_grow(x);
        out[i] = integrator;
    }
    x->integrator = integrator;
}

static float vco_noise_sample(void)
{
    return 0.9f - (float)rand15() * 5.4933316e-05f;
}

static void vco_tick_noise(t_module *m)
{
    module_output(m, 1)[0] = vco_noise_sample();
}

static void vco_process_noise(t_module *m, int n)
{
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = vco_noise_sample();
}

static void vco_tick_impulses(t_module *m)
{
    t_vco *x = (t_vco *)m;
    if (vco_control_due(x))
        vco_update_edges(x, 0);
    const float sum = vco_sum_grown(x);
    vco_hand_on(x);
    module_output(m, 1)[0] = sum;
}

static void vco_process_impulses(t_module *m, int n)
{
    t_vco *x = (t_vco *)m;
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
    {
        if (vco_control_due(x))
            vco_update_edges(x, i);
        out[i] = vco_sum_then_grow(x);
        vco_hand_on(x);
    }
}

// ---- parameters and state --------------------------------------------------------------------

static void vco_arm_edges(t_vco *x, bool rising_and_falling)
{
    const float p = x->current_period;
    const float w = x->pulse_width.current;
    const float starts[4] = {-1.0f, -(w * p), -p, -((w + 1.0f) * p)};
    for (int k = 0; k < 4; ++k)
    {
        t_vco_edge *e = &x->edges[k];
        e->amplitude = rising_and_falling && (k & 1) != 0 ? -1.0f : 1.0f;
        e->duration = 1.0f;
        vco_start_edge(e, starts[k]);
    }
    x->current = &x->edges[0];
}

// Installs the kernels of a wave type from 0 to 4 and prepares their state; other values keep
// the running kernels.
static void vco_select_wave(t_vco *x, bool from_state)
{
    typedef void (*tick_fn)(t_module *);
    typedef void (*process_fn)(t_module *, int);
    static const struct
    {
        tick_fn tick;
        process_fn process;
    } kernels[] = {{vco_tick_sine, vco_process_sine},
                   {vco_tick, vco_process},
                   {vco_tick_saw, vco_process_saw},
                   {vco_tick_noise, vco_process_noise},
                   {vco_tick_impulses, vco_process_impulses}};
    if (x->wave_type < WAVE_SINE || x->wave_type > WAVE_IMPULSES)
        return;
    x->module.tick = kernels[x->wave_type].tick;
    x->module.process = kernels[x->wave_type].process;
    switch (x->wave_type)
    {
        case WAVE_SINE:
            x->sine_phase = 0.0f;
            if (!from_state)
                x->integrator = 0.0f;
            break;
        case WAVE_PULSE:
        case WAVE_SAW:
            vco_arm_edges(x, x->wave_type == WAVE_PULSE);
            x->integrator = 0.0f;
            break;
        default:
            break;
    }
}

static void vco_retarget_period(t_vco *x)
{
    x->period.rampTo(fast_exp2(x->log2_rate - x->coarse - x->fine - x->range));
}

static void vco_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

static int vco_set_parameter(t_module *m, t_message *message)
{
    t_vco *x = (t_vco *)m;
    float v;
    if (message->kind == MESSAGE_MIDI_INT)
        v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT && isfinite(message->value.f))
        v = message->value.f;
    else
        return 0;
    switch (message->id)
    {
        case COARSE_PARAM:
            x->coarse = (float)((-0.0004921093398 * v + 0.156984993) * v);
            break;
        case FINE_PARAM:
        {
            const float d = (v - 64.0f) / 64.0f;
            x->fine = v >= 64.0f ? 0.25f * d * d : -0.25f * d * d;
            break;
        }
        case RANGE_PARAM:
            x->range = fminf(fmaxf(v, 0.0f), 4.0f) - 2.0f;
            break;
        case WAVE_TYPE_PARAM:
            x->control_countdown = 0;
            x->wave_type = parameter_math::truncToInt(v);
            vco_select_wave(x, false);
            return 0;
        case FREQ_MOD1_PARAM:
            x->freq_mod1 = v / 64.0f;
            return 0;
        case FREQ_MOD2_PARAM:
            x->freq_mod2 = v / 64.0f;
            return 0;
        case PULSE_WIDTH_PARAM:
            x->pulse_width.rampTo((v + 10.0f) * 0.003649635f);
            return 0;
        case PULSE_WIDTH_MOD_PARAM:
            x->pulse_width_mod = v * 0.007874016f;
            return 0;
        default:
            return 0;
    }
    vco_retarget_period(x);
    vco_report(m, FREQUENCY_READING);
    return 0;
}

static int vco_reading(const t_vco *x, int id)
{
    using parameter_math::truncToInt;
    switch (id)
    {
        case COARSE_PARAM:
            return truncToInt(
                (0.156984993 - sqrt(0.024644288027210047 - 4.0 * 0.0004921093398 * x->coarse)) *
                    1016.0343638330597 +
                0.5);
        case FINE_PARAM:
            return truncToInt(x->fine < 0.0f ? 64.5f - 64.0f * sqrtf(-4.0f * x->fine)
                                             : 64.0f * sqrtf(4.0f * x->fine) + 64.5f);
        case RANGE_PARAM:
            return truncToInt(x->range + 2.5f);
        case WAVE_TYPE_PARAM:
            return x->wave_type;
        case FREQ_MOD1_PARAM:
            return truncToInt(64.0f * x->freq_mod1 + 0.5f);
        case FREQ_MOD2_PARAM:
            return truncToInt(64.0f * x->freq_mod2 + 0.5f);
        case PULSE_WIDTH_PARAM:
            return truncToInt(274.0f * x->pulse_width.target - 9.5f);
        case PULSE_WIDTH_MOD_PARAM:
            return truncToInt(127.0f * x->pulse_width_mod + 0.5f);
        default:
            return truncToInt(fast_exp2(x->coarse + x->fine + x->range));
    }
}

static int vco_get_parameter(t_module *m, int id, t_message *out)
{
    const bool known = id >= COARSE_PARAM && id <= FREQUENCY_READING;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = known ? vco_reading((const t_vco *)m, id) : 0;
    return known ? 0 : 1;
}

static int vco_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_vco *x = (const t_vco *)m;
    state_write_float(out, indent, " coarse           ", x->coarse);
    state_write_float(out, indent, " fine             ", x->fine);
    state_write_float(out, indent, " range            ", x->range);
    state_write_int(out, indent, " wave_type        ", x->wave_type);
    state_write_float(out, indent, " freq_mod1        ", x->freq_mod1);
    state_write_float(out, indent, " freq_mod2        ", x->freq_mod2);
    state_write_float(out, indent, " pulse_width      ", x->pulse_width.target);
    state_write_float(out, indent, " pulse_width_mod  ", x->pulse_width_mod);
    out.flush();
    return 0;
}

// A loaded pitch control is held to the span its messages reach.
static void vco_load_held(const char *value, float *field, float lowest, float highest)
{
    if (state_value_float(value, field))
        *field = fminf(fmaxf(*field, lowest), highest);
}

static int vco_load_state(t_module *m, std::istream &in)
{
    t_vco *x = (t_vco *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float pulse_width;
        if (strcmp(name, "coarse") == 0)
            vco_load_held(value, &x->coarse, 0.0f, 12.0f);
        else if (strcmp(name, "fine") == 0)
            vco_load_held(value, &x->fine, -0.25f, 0.25f);
        else if (strcmp(name, "range") == 0)
            vco_load_held(value, &x->range, -2.0f, 2.0f); // saved as a float, so read one
        else if (strcmp(name, "wave_type") == 0)
            state_value_int(value, &x->wave_type);
        else if (strcmp(name, "freq_mod1") == 0)
            state_value_float(value, &x->freq_mod1);
        else if (strcmp(name, "freq_mod2") == 0)
            state_value_float(value, &x->freq_mod2);
        else if (strcmp(name, "pulse_width_mod") == 0)
            state_value_float(value, &x->pulse_width_mod);
        else if (strcmp(name, "pulse_width") == 0 && state_value_float(value, &pulse_width))
            x->pulse_width.rampTo(pulse_width);
    }
    vco_retarget_period(x);
    vco_select_wave(x, true);
    for (int id = COARSE_PARAM; id <= FREQUENCY_READING; ++id)
        vco_report(m, id);
    return 0;
}

static void vco_set_sample_rate(t_module *m, int rate)
{
    ((t_vco *)m)->sample_rate = (float)rate; // the pitch keeps the creation rate's log2
}

t_module *create_vco(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f))
        return nullptr;
    std::call_once(vco_sinc_once, vco_fill_sinc);
    t_vco *x = (t_vco *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    t_module *m = &x->module;
    module_init(m, 3, 1);
    m->tick = vco_tick;
    m->process = vco_process;
    m->set_parameter = vco_set_parameter;
    m->save_state = vco_save_state;
    m->load_state = vco_load_state;
    m->get_parameter = vco_get_parameter;
    m->set_sample_rate = vco_set_sample_rate;
    x->sample_rate = sample_rate;
    x->buffer_size = buffer_size;
    x->wave_type = WAVE_PULSE;
    x->coarse = VCO_MIDDLE_C;
    x->log2_rate = log2f(sample_rate);
    x->period.rampLength = VCO_RAMP_LENGTH;
    x->period.current = x->period.target = fast_exp2(x->log2_rate - VCO_MIDDLE_C);
    x->pulse_width.rampLength = VCO_RAMP_LENGTH;
    x->pulse_width.current = x->pulse_width.target = 0.2f;
    x->control_countdown = VCO_CONTROL_PERIOD;
    x->current_period = sample_rate * 0.0038223378f;
    for (int k = 0; k < 4; ++k)
    {
        x->edges[k].next = &x->edges[(k + 1) % 4];
        x->edges[k].kind = k & 1;
    }
    vco_arm_edges(x, true);
    x->durations[0] = 0.2f * x->current_period;
    x->durations[1] = 0.8f * x->current_period;
    module_set_names(m, "vco", name);
    return m;
}
