// Voice oscillator: sine with a sub-octave sine, sawtooth, pulse, noise, and a pulse that always
// runs the hard-sync engine; band-limited edges from a shared windowed-sinc table, a leaky
// integrator, a one-shot pitch envelope, key-follow detune and an optional offset filter.
//   inputs: 1 gate, 2 pitch (octaves), 3 slave pitch modulation, 4 pulse-width modulation
//   outputs: 1 the signal, 2 never written
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/dsp/smooth_var.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/noise_sample.h"
#include "parameters/DirectParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <istream>
#include <limits.h>
#include <math.h>
#include <mutex>
#include <new>
#include <ostream>
#include <stdlib.h>
#include <string.h>

// Ids 1 to 18 carry knob or switch positions that pm_vco_set_parameter converts, while 19 to 22
// reach the same fields in plain units and are obeyed only in a MESSAGE_VALUE. Ids 23 to 32 belong
// to DirectParameter members, so their messages go on to the default handler. TUNING_REPORT can be
// read but has no case in the setter.
enum
{
    OCTAVE_PARAM = 1,
    SEMITONES_PARAM = 2,
    FINE_PARAM = 3,
    WAVE_PARAM = 4,
    FM1_PARAM = 5,
    FM2_PARAM = 6,
    PULSE_WIDTH_PARAM = 7,
    PWM_PARAM = 8,
    TUNING_REPORT = 9,
    ENV_AMOUNT_PARAM = 10,
    ENV_TIME_PARAM = 11,
    SUB_AND_RATIO_PARAM = 12,
    SYNC_PARAM = 13,
    FM2_SIGN_PARAM = 14,
    PWM_SIGN_PARAM = 15,
    ENV_SIGN_PARAM = 16,
    SUB_PARAM = 17,
    RATIO_PARAM = 18,
    FM1_PLAIN_PARAM = 19,
    FM2_PLAIN_PARAM = 20,
    PWM_PLAIN_PARAM = 21,
    ENV_AMOUNT_PLAIN_PARAM = 22,
    MODULATOR_PITCH_PARAM = 23,
    KEY_FOLLOW_PARAM = 24,
    KEY_DETUNE_PARAM = 25,
    SUB_MODULATOR_PARAM = 26,
    RATIO_MODULATOR_PARAM = 27,
    ENV_AMOUNT_MODULATOR_PARAM = 28,
    ENV_TIME_MODULATOR_PARAM = 29,
    MOD2_MODULATOR_PARAM = 30,
    PWM_MODULATOR_PARAM = 31,
    PW_MODULATOR_PARAM = 32,
    ON_OFF_PARAM = 65535
};

// These numbers go into the saved state and travel in messages, so renumbering them would change
// what a stored patch plays. Saw and pulse each have a free-running and a synced kernel, picked by
// sync_on; the last entry picks the synced pulse whatever sync_on says.
enum
{
    WAVE_SINE = 0,
    WAVE_SAW = 1,
    WAVE_PULSE = 2,
    WAVE_NOISE = 3,
    WAVE_SYNCED_PULSE = 4
};

// An edge sounds for 26 samples, and the free-running pulse keeps its edges about 2 samples apart
// at the least, so some 13 can overlap. The count must stay a multiple of 4, because the pulse
// ring's pattern of heights repeats every four records and has to join up at the wrap.
#define PM_VCO_IMPULSES 16
#define SINC_SIZE       833 // 26 zero crossings at 32 entries per sample, plus the end point
#define SINC_LAST_READ  831 // the last index whose right neighbour is still in the table
// Limits for the modulators, which are clamped only after they are combined with their knob. The
// span from minus to plus this value, 3.4e38, still fits a float.
#define UNBOUNDED       1.7e38f
#define PERIOD_MAX      16777216.0f // 2^24 samples: keeps sample counts exact and table positions in int
#define SINE_PERIOD_MIN 2.0f        // the sine's phase step is capped at half a cycle there anyway

typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_parameter;

// One band-limited edge of the waveform, read from the sinc table with sub-sample placement.
typedef struct t_pm_vco_impulse
{
    float base;        // the step's height: +1 or -1 in the pulse ring, +1 in the sawtooth ring
    float sensitivity; // +1, -1 or 0: how the sub amount changes the height
    float amplitude;   // base + sensitivity x sub amount: the height the free-running kernels use
    float time;        // samples since the edge's instant, negative while it lies ahead
    float frac;        // fraction of 32 x time at the start
    int32_t index;     // table index, 32 per sample
    uint8_t active;
    int32_t kind; // pulse: 0 starts the low phase, 1 the high phase
    // The record the next edge will take over, which is also the one started longest ago.
    struct t_pm_vco_impulse *next;
    // The record started just before this one; the summing loop walks this way.
    struct t_pm_vco_impulse *older;
} t_pm_vco_impulse;

// The block comes zeroed from calloc, so phases, filter memory and flags start at 0 without being
// set. Members with constructors are built in place by pm_vco_init_parameters and must be
// destroyed by hand. Two clocks drive the ramps: period, high_part and master_period step on each
// sample, whereas base_period, pulse_width, sync_ratio_ramp and dc_cutoff_ramp step once per
// control update.
typedef struct t_pm_vco
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int buffer_size; // kept, never used
    int wave_type;   // 0 to 4; other values are stored and select nothing
    int octave;
    int semitones;
    float fine;      // octaves
    float log2_rate; // of the creation rate; the pitch arithmetic always uses it
    t_smooth_var base_period;
    t_smooth_var period; // the slave period of the synced kernels
    // Signed octaves added to the pitch exponent; 0 when the envelope is at rest.
    float pitch_env_value;
    float pitch_env_step;
    int pitch_env_remaining; // control updates
    uint8_t pitch_env_on;
    uint8_t gate_high;
    // Octaves per unit of input 2, so 1 makes the pitch follow the key exactly.
    float freq_mod1;
    // Magnitude only; the direction is kept in freq_mod2_sign, so that the knob and the invert
    // switch can change independently.
    float freq_mod2;
    float pulse_width_raw; // from the knob, before its modulator
    t_smooth_var pulse_width;
    t_smooth_var high_part; // samples the pulse stays high
    // Change of the sawtooth per sample, -1 / period. The saw kernels divide by it, so it must not
    // be 0; pm_vco_select_kernel sets it before it installs either of them.
    float saw_slope;
    // Value of the ideal falling sawtooth, before band-limiting. It is also the clock that tells
    // when the next edge is due.
    float saw_phase;
    float pulse_width_mod;
    // Running sum of the edges and slope; the output is its negative, so a positive edge makes the
    // signal fall.
    float integrator;
    t_pm_vco_impulse impulses[PM_VCO_IMPULSES];
    t_pm_vco_impulse *current;
    int control_countdown;
    t_smooth_var master_period;
    float master_phase; // samples since the last master reset
    float sine_phase;
    float sub_phase;
    uint8_t sync_on;
    float freq_mod2_sign;
    float pulse_width_mod_sign;
    float pitch_env_sign;
    t_smooth_var sync_ratio_ramp;
    int dc_fix;
    float dc_rate; // the rate the offset filter's coefficients are made for
    float dc_cutoff;
    float dc_gain, dc_a1, dc_a2;
    float dc_x1, dc_y1, dc_y2;
    t_smooth_var dc_cutoff_ramp;
    // 0.01 to 1, where the bottom value 0.01 counts as no sub-octave.
    t_exp_parameter sub_amount;
    t_exp_parameter sync_ratio;
    t_exp_parameter pitch_env_amount;
    t_exp_parameter pitch_env_time;
    t_int_parameter on_off;
    DirectParameter key_follow_switch;
    DirectParameter key_detune_mod;
    DirectParameter modulator_pitch;
    DirectParameter sub_amount_modulator;
    DirectParameter sync_ratio_modulator;
    DirectParameter env_amount_modulator;
    DirectParameter env_time_modulator;
    DirectParameter mod2_modulator;
    DirectParameter pwm_mod_modulator;
    DirectParameter pw_modulator;
    int silence_written; // zeros known to be in output 1 while the module is off
} t_pm_vco;

// Shared by all instances. The first creation fills it, and the kernels only read it afterwards.
static float pm_vco_sinc[SINC_SIZE];
static std::once_flag pm_vco_sinc_once;

// A windowed sinc over 26 zero crossings, raised-cosine window of half-width 13.5; the centre
// (entry 416) lies 13 samples after an edge's instant.
static void pm_vco_fill_sinc()
{
    for (int k = 0; k < SINC_SIZE; ++k)
    {
        const double x = k / 32.0 - 13.0;
        // At entry 416 x is 0 and the formula would be 0 / 0, so the limit 1 is written instead.
        // Read 32 entries apart from a whole-sample start, all entries but this one fall on zero
        // crossings and the sum is 1, so an edge moves the integrator by just its own height.
        pm_vco_sinc[k] =
            k == 416 ? 1.0f
                     : (float)(sin(M_PI * x) / (M_PI * x) * 0.5 * (1.0 + cos(x * M_PI / 13.5)));
    }
}

// NaN-safe: a NaN takes the lower end.
static inline float clamp_float(float v, float lo, float hi)
{
    return v > hi ? hi : (v >= lo ? v : lo);
}

// A NaN fails the comparison and becomes lo.
static inline float floor_at(float v, float lo)
{
    return v >= lo ? v : lo;
}

// Callers add or subtract their knob offset in long long first, so a count near INT_MAX or INT_MIN
// stops at the limit instead of overflowing.
static inline int saturate_int(long long v)
{
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : (int)v);
}

// Writes the ramp's fields directly: it holds the value with no steps pending, and the length is
// what later glides use.
static inline void ramp_at_rest(t_smooth_var *ramp, float value, int length)
{
    ramp->current = ramp->target = value;
    ramp->increment = 0.0f;
    ramp->remaining = 0;
    ramp->rampLength = length;
}

// ---- impulse ring ----

static void pm_vco_link_ring(t_pm_vco *x)
{
    for (int k = 0; k < PM_VCO_IMPULSES; ++k)
    {
        t_pm_vco_impulse *r = &x->impulses[k];
        r->next = &x->impulses[(k + 1) % PM_VCO_IMPULSES];
        r->older = &x->impulses[(k + PM_VCO_IMPULSES - 1) % PM_VCO_IMPULSES];
        // Inactive records add nothing, and the summing loop stops at the first one, so relinking
        // the ring cuts off whatever edges were still sounding.
        r->active = 0;
    }
    // Record 0 is current without having been started. In the pulse ring it stands for a low
    // phase, so the first real edge is the rising one in record 1.
    x->current = &x->impulses[0];
}

// Alternating falling (kind 0) and rising (kind 1) edges; the sub amount deepens every other
// falling edge and flattens the ones between, which makes a square one octave down.
static void pm_vco_pulse_ring(t_pm_vco *x)
{
    pm_vco_link_ring(x);
    for (int k = 0; k < PM_VCO_IMPULSES; ++k)
    {
        t_pm_vco_impulse *r = &x->impulses[k];
        const bool falling = k % 2 == 0;
        r->base = falling ? 1.0f : -1.0f;
        r->kind = falling ? 0 : 1;
        // With a sub amount of 0.5 the four heights run 1.5, -1, 0.5, -1. They sum to 0, so the
        // integrator is back where it began after two periods, and that two-period pattern is the
        // sub-octave.
        r->sensitivity = !falling ? 0.0f : (k % 4 == 0 ? 1.0f : -1.0f);
        r->amplitude = r->base;
        r->time = r->frac = 0.0f;
        r->index = 0;
    }
}

// Every edge has the same sign here, because the slope between edges brings the integrator back.
// The sub amount makes the heights alternate, for example 1.5 and 0.5, which still average 1 per
// period.
static void pm_vco_saw_ring(t_pm_vco *x)
{
    pm_vco_link_ring(x);
    for (int k = 0; k < PM_VCO_IMPULSES; ++k)
    {
        t_pm_vco_impulse *r = &x->impulses[k];
        r->base = r->amplitude = 1.0f;
        r->kind = 0;
        r->sensitivity = k % 2 == 0 ? 1.0f : -1.0f;
        r->time = -100.0f;
        r->frac = -0.0f;
        r->index = -3200;
    }
}

// Rewrites the heights of records that are already sounding too, so a change takes effect in the
// middle of an edge. Kernels that read base instead of amplitude are not affected.
static void pm_vco_apply_sub(t_pm_vco *x, float s)
{
    for (t_pm_vco_impulse &r : x->impulses)
        r.amplitude = s > 0.01f ? r.base + r.sensitivity * s : r.base;
}

// The modulator counts in doublings: a knob value of 0.25 with a modulator of 1 gives 0.5. The
// result cannot fall below 0.01, the value that callers treat as off.
static float pm_vco_effective_sub(const t_pm_vco *x)
{
    return clamp_float(x->sub_amount.getValue() * exp2f(x->sub_amount_modulator.value), 0.01f,
                       1.0f);
}

// Starts an edge on r at `lag` samples after its instant; a start late by a sample or more is
// placed 0.99 samples back. r becomes the current record.
static inline t_pm_vco_impulse *pm_vco_start(t_pm_vco_impulse *r, float lag)
{
    float position;
    // Without this limit a late edge would begin further into the table and lose its opening part.
    // 31.68 is 32 x 0.99.
    if (lag >= 1.0f)
    {
        lag = 0.99f;
        position = 31.68f;
    }
    else
        position = clamp_float(32.0f * lag, -1073741824.0f, 32.0f); // a far-ahead edge
    // floorf rather than truncation keeps frac between 0 and 1 for negative positions as well. A
    // lag of 0.3 gives position 9.6, index 9 and frac 0.6; a lag of -0.05 gives -1.6, index -2 and
    // frac 0.4, and the edge first sounds one sample later at index 30.
    const float whole = floorf(position);
    r->time = lag;
    r->index = (int32_t)whole;
    r->frac = position - whole;
    r->active = 1;
    return r;
}

// plain picks base, for the synced kernels; otherwise amplitude is used, which includes the sub
// amount. Each call also moves the record on by one sample, so a record must be visited only once
// per sample.
template <bool plain>
static inline float pm_vco_contribution(t_pm_vco_impulse *r)
{
    float c = 0.0f;
    if (r->index > SINC_LAST_READ)
        r->active = 0;
    else if (r->active && r->index >= 0)
        c = ((1.0f - r->frac) * pm_vco_sinc[r->index] + r->frac * pm_vco_sinc[r->index + 1]) *
            (plain ? r->base : r->amplitude);
    if (r->index <= SINC_LAST_READ) // a spent index stays put instead of counting on for ever
        r->index += 32;
    // Time counts on after the table is spent, and on a record that was not started, because the
    // pulse kernels measure the wait for the next edge from the current record. With a low phase
    // of 1000 samples the edge is silent after 26 of them, yet its clock has to reach 1000.
    r->time += 1.0f;
    return c;
}

// The current record, then the older ones back to the first inactive one; one pass over the ring
// at most, for when every record is still sounding.
template <bool plain>
static inline float pm_vco_impulse_sum(t_pm_vco_impulse *current)
{
    // The current record is visited without testing active, since its clock must advance even when
    // it has no sound left to give.
    float sum = pm_vco_contribution<plain>(current);
    t_pm_vco_impulse *r = current->older;
    for (int k = 1; k < PM_VCO_IMPULSES && r->active; ++k, r = r->older)
        sum += pm_vco_contribution<plain>(r);
    return sum;
}

// ---- shared control stage ----

// A two-pole low-pass of unit gain at 0 Hz, subtracted from the signal to take out its offset.
static void pm_vco_dc_coefficients(t_pm_vco *x, float cutoff)
{
    // Cutoff in radians per sample. The two constants are the real and imaginary parts of a pole
    // pair on the unit circle, scaled by w, which gives a damping ratio of about 0.976. For 20 Hz
    // at 44100 Hz w is 0.00285 and dc_a2 comes out as 0.99445, the figure pm_vco_init_state writes
    // directly.
    const float w = cutoff * 6.2831855f / x->dc_rate;
    x->dc_a1 = -2.0f * expf(-0.97612125f * w) * cosf(0.21722645f * w);
    x->dc_a2 = expf(-2.0f * 0.97612125f * w);
    // Fixes the gain at 0 Hz to 1, so subtracting the filter's output removes a constant offset
    // completely. It has to come after both feedback coefficients.
    x->dc_gain = 1.0f + x->dc_a1 + x->dc_a2;
}

// The offset filter follows a quarter of the played frequency. The free-running kernels glide to
// a changed frequency; the synced ones hand every update to the ramp afresh.
static void pm_vco_dc_follow(t_pm_vco *x, float octaves, bool restart)
{
    x->dc_cutoff_ramp.step();
    // The quarter of the frequency is 65.4 Hz at 0 octaves and 261.62 Hz at 2 octaves; the lower
    // limit of 10 Hz takes over about 2.7 octaves below middle C.
    const float f = (float)((double)exp2f(octaves) * 261.62) * 0.25f;
    const float cutoff = clamp_float(f, 10.0f, 10000.0f);
    if (restart || cutoff != x->dc_cutoff_ramp.target)
        x->dc_cutoff_ramp.rampTo(cutoff);
    x->dc_cutoff = x->dc_cutoff_ramp.current;
    pm_vco_dc_coefficients(x, x->dc_cutoff);
}

static inline float pm_vco_output(t_pm_vco *x, float integrator)
{
    const float v = -integrator;
    if (x->dc_fix == 0)
        return v;
    // The filter works from the previous input and its last two outputs, so y must be computed
    // before these are shifted, and dc_y2 must take the old dc_y1 before that is overwritten.
    const float y = x->dc_gain * x->dc_x1 - x->dc_a1 * x->dc_y1 - x->dc_a2 * x->dc_y2;
    x->dc_x1 = v;
    x->dc_y2 = x->dc_y1;
    x->dc_y1 = y;
    return v - y;
}

// While off, output 1 gets zeros once per block length and nothing else moves.
static bool pm_vco_silent(t_pm_vco *x, float *out, int n)
{
    if (x->on_off.getMidiValue() != 0)
    {
        // A sounding block overwrites the zeros, so the count starts again and the next block
        // while off clears the buffer anew.
        x->silence_written = 0;
        return false;
    }
    // After a silent block of 128 samples, one of 64 finds its zeros in place and writes nothing,
    // whereas one of 256 clears the whole length.
    if (x->silence_written < n)
    {
        memset(out, 0, (size_t)n * sizeof(float));
        x->silence_written = n;
    }
    return true;
}

// The value has to be cleared as well as the count, or the last pitch offset would stay in the
// exponent for as long as the envelope is off.
static void pm_vco_envelope_off(t_pm_vco *x)
{
    x->pitch_env_on = 0;
    x->pitch_env_value = 0.0f;
    x->pitch_env_remaining = 0;
}

// The depth range begins at 0.01, not 0, so anything under 0.02 counts as off. Unlike the sub and
// time modulators, this one is added in octaves. Switching on only arms the envelope: it starts
// when pm_vco_gate next sees a high gate while gate_high is 0.
static void pm_vco_envelope_switch(t_pm_vco *x)
{
    const float e =
        clamp_float(x->pitch_env_amount.getValue() + x->env_amount_modulator.value, 0.01f, 6.0f);
    if (e < 0.02f)
        pm_vco_envelope_off(x);
    else
        x->pitch_env_on = 1;
}

// A gate rising above 0.1 starts the envelope at its depth; it falls linearly to 0, one step per
// control update.
static inline void pm_vco_gate(t_pm_vco *x, float gate)
{
    if (x->pitch_env_on == 0)
        return;
    // Written as a negation so that a NaN gate counts as low.
    if (!(gate > 0.1f))
    {
        x->gate_high = 0;
        return;
    }
    // A gate that stays high does not restart the envelope; it must first fall to 0.1 or below.
    if (x->gate_high != 0)
        return;
    x->gate_high = 1;
    const float amount =
        clamp_float(x->pitch_env_amount.getValue() + x->env_amount_modulator.value, 0.01f, 6.0f) *
        x->pitch_env_sign;
    x->pitch_env_value = amount;
    const float time = clamp_float(
        x->pitch_env_time.getValue() * exp2f(x->env_time_modulator.value), 0.01f, 10.0f);
    // Converts seconds into control updates, taking about 40 samples for each. At 44100 Hz and 0.3
    // s this is 330.75, cut to 330 updates; at 41 samples apiece they last about 0.307 s.
    x->pitch_env_remaining = parameter_math::truncToInt(0.025f * x->sample_rate * time);
    if (x->pitch_env_remaining <= 0) // 0, or a rate that is not positive
    {
        x->pitch_env_remaining = 0;
        x->pitch_env_value = 0.0f;
    }
    else
        x->pitch_env_step = -amount / (float)x->pitch_env_remaining;
}

static inline void pm_vco_envelope_step(t_pm_vco *x)
{
    if (x->pitch_env_remaining <= 0)
        return;
    x->pitch_env_value += x->pitch_env_step;
    --x->pitch_env_remaining;
}

// One sample in 41 runs the control update.
static inline bool pm_vco_control_due(t_pm_vco *x)
{
    if (x->control_countdown < 1)
    {
        // The counter passes through 40 further samples before the next update. Ramps of length 40
        // that step per sample therefore reach their target just before they are given a new one.
        x->control_countdown = 40;
        return true;
    }
    --x->control_countdown;
    return false;
}

// The signal pointers are fetched again for each block and must not be kept beyond it.
typedef struct t_pm_vco_block
{
    const float *gate, *pitch, *mod2, *pwm;
    float *out;
    float key_follow, key_detune; // read once per block
} t_pm_vco_block;

static t_pm_vco_block pm_vco_block(t_pm_vco *x)
{
    t_module *m = &x->module;
    return t_pm_vco_block{module_input(m, 1),     module_input(m, 2),  module_input(m, 3),
                          module_input(m, 4),     module_output(m, 1), x->key_follow_switch.value,
                          x->key_detune_mod.value};
}

// Tells pm_vco_free_control how much to work out: the sine needs only a period, the saw also the
// offset filter's cutoff, and the pulse its high time as well.
enum
{
    FREE_SINE,
    FREE_SAW,
    FREE_PULSE
};

// Control update of the free-running kernels: every modulation goes into one pitch exponent.
static void pm_vco_free_control(t_pm_vco *x, const t_pm_vco_block &b, int i, int kernel)
{
    // At one step per update, the 100 steps of an octave or semitone change spread over 4100
    // samples, about 93 ms at 44100 Hz.
    x->base_period.step();
    pm_vco_envelope_step(x);
    const float in2 = b.pitch[i], in3 = b.mod2[i];
    const float k = b.key_follow;
    // The sum is in octaves, and a positive one shortens the period. With key follow and freq_mod1
    // at 1 and the rest at 0, an input of 1 halves a base period of 168.6 samples to 84.3. Fine
    // detune is multiplied by a power of the key, so a key_detune of 0 leaves it constant over the
    // keyboard.
    const float e = x->fine * exp2f(k * b.key_detune * in2) +
                    (x->freq_mod2 * x->freq_mod2_sign + x->mod2_modulator.value) * in3 +
                    k * x->freq_mod1 * in2 + x->modulator_pitch.value + x->pitch_env_value;
    const float p = x->base_period.current * exp2f(-e);
    if (kernel == FREE_SINE)
    {
        x->period.rampTo(clamp_float(p, SINE_PERIOD_MIN, PERIOD_MAX));
        return;
    }
    // Four samples are the least that leaves two for the high part and two for the low part.
    const float period = clamp_float(p, 4.0f, PERIOD_MAX);
    if (kernel == FREE_PULSE)
    {
        x->pulse_width.step();
        // Input 4 scales the width around its knob value. A width of 0.2, a depth of 0.5 and an
        // input of 0.5 give 1.2 x 0.2 = 0.24 of the period.
        const float high =
            ((x->pulse_width_mod * x->pulse_width_mod_sign + x->pwm_mod_modulator.value) * 0.8f *
                 b.pwm[i] +
             1.0f) *
            x->pulse_width.current * period;
        // Keeps at least 2 samples high and 2 low. A NaN fails the first comparison and floor_at
        // turns it into 2.
        x->high_part.rampTo(high > period - 2.0f ? period - 2.0f : floor_at(high, 2.0f));
    }
    // Octave and semitones are already contained in base_period and thus missing from e, so they
    // are added here to get the full pitch.
    if (x->dc_fix != 0)
        pm_vco_dc_follow(x, (float)x->semitones / 12.0f + (float)x->octave + e, false);
    x->period.rampTo(period);
}

// Control update of the synced kernels: the master period from the key and the fine detune, the
// slave period from the sync ratio, the slave modulation and the envelope.
static void pm_vco_sync_control(t_pm_vco *x, const t_pm_vco_block &b, int i, bool pulse)
{
    // The sync ratio and pulse width ramps step in here for both synced kernels, so they keep
    // gliding even while the sawtooth ignores the width.
    x->base_period.step();
    x->pulse_width.step();
    x->sync_ratio_ramp.step();
    pm_vco_envelope_step(x);
    const float in2 = b.pitch[i];
    const float k = b.key_follow;
    const float detune = exp2f(k * b.key_detune * in2) * x->fine;
    const float key = k * x->freq_mod1 * in2;
    // The master period takes only key and detune. Envelope and input 3 are left to the slave, so
    // they change the timbre while the heard pitch stays put.
    const float u = x->base_period.current * exp2f(-(key + detune));
    // The denominator is the slave's frequency relative to the master, so a ratio of 2 halves the
    // period. modulator_pitch is added to that ratio linearly here, whereas the free-running
    // kernels add it in octaves. A denominator of 0 gives infinity, which the clamp below turns
    // into the master period, and a negative one ends at 4 samples.
    const float slave =
        u / (x->sync_ratio_ramp.current *
                 exp2f((x->freq_mod2 * x->freq_mod2_sign + x->mod2_modulator.value) * b.mod2[i] +
                       x->pitch_env_value) +
             x->modulator_pitch.value);
    const float master = clamp_float(u, 5.0f, PERIOD_MAX);
    // The master's minimum of 5 lies above the slave's 4, so the limits stay in order. A slave
    // slower than its master is held at the master's period.
    const float l = clamp_float(slave, 4.0f, master);
    if (pulse)
    {
        const float high =
            ((x->pulse_width_mod * x->pulse_width_mod_sign + x->pwm_mod_modulator.value) * 0.8f *
                 b.pwm[i] +
             1.0f) *
            x->pulse_width.current * slave;
        // The width was taken from the slave period before clamping, so the limit uses the clamped
        // l to keep 2 samples low within the cycle really played.
        x->high_part.rampTo(high > l - 2.0f ? l - 2.0f : floor_at(high, 2.0f));
    }
    // The filter follows the master's pitch, without envelope or slave modulation.
    // pm_vco_dc_follow steps the cutoff ramp itself, so the ramp moves exactly once per update on
    // either path.
    if (x->dc_fix != 0)
        pm_vco_dc_follow(x, (float)x->octave + (float)x->semitones / 12.0f + key + detune, true);
    else
        x->dc_cutoff_ramp.step();
    x->period.rampTo(l);
    x->master_period.rampTo(master);
}

// ---- kernels ----

static void pm_vco_tick(t_module *) {}

// A polynomial close to sin(2 pi p), valid only for p from 0 to 1, which is why callers wrap the
// phase first. It is 0 at 0 and 0.5, practically 0 at 1, and about 0.9998 at 0.25.
static inline float pm_vco_sine_shape(float p)
{
    return p *
           (6.094263f + p * (6.094263f + p * (-85.31969f + p * (121.88526f + p * -48.754105f))));
}

static void pm_vco_sine_process(t_module *m, int n)
{
    t_pm_vco *x = (t_pm_vco *)m;
    const t_pm_vco_block b = pm_vco_block(x);
    if (pm_vco_silent(x, b.out, n))
        return;
    // Read once per block, so sub amount changes reach the sine in steps of a block.
    const float s = pm_vco_effective_sub(x);
    const bool with_sub = s > 0.01f;
    float phase = x->sine_phase, sub = x->sub_phase;
    for (int i = 0; i < n; ++i)
    {
        pm_vco_gate(x, b.gate[i]);
        x->period.step();
        if (pm_vco_control_due(x))
            pm_vco_free_control(x, b, i, FREE_SINE);
        phase += clamp_float(1.0f / x->period.current, 0.0f, 0.5f);
        phase -= floorf(phase);
        float y = pm_vco_sine_shape(phase);
        if (with_sub)
        {
            // Half the phase step puts the sub one octave down. The cap of 0.2 takes effect for
            // periods under 2.5 samples.
            sub += clamp_float(0.5f / x->period.current, 0.0f, 0.2f);
            sub -= floorf(sub);
            y += s * pm_vco_sine_shape(sub);
        }
        b.out[i] = 0.7f * y;
    }
    // With the sub off, its phase is set to the main one, so it sets in aligned with the sine when
    // it is turned up.
    x->sine_phase = phase;
    x->sub_phase = with_sub ? sub : phase;
}

static void pm_vco_saw_process(t_module *m, int n)
{
    t_pm_vco *x = (t_pm_vco *)m;
    const t_pm_vco_block b = pm_vco_block(x);
    if (pm_vco_silent(x, b.out, n))
        return;
    t_pm_vco_impulse *r = x->current;
    float slope = x->saw_slope, phase = x->saw_phase, integrator = x->integrator;
    for (int i = 0; i < n; ++i)
    {
        pm_vco_gate(x, b.gate[i]);
        x->period.step();
        if (pm_vco_control_due(x))
            pm_vco_free_control(x, b, i, FREE_SAW);
        // An impulse reaches the output 13 samples after its instant; the slope acts at once.
        const float l = phase / slope;
        // l is the time since the sawtooth crossed 0, negative while the crossing lies ahead. With
        // a slope of -0.01 and a phase of 0.125 it is -12.5, so an edge starts with a lag of 0.5
        // and its centre is reached 12.5 samples later, just when the crossing is due.
        if (l >= -13.0f)
        {
            r = pm_vco_start(r->next, 13.0f + l);
            // Adds the whole cycle at once, although the edge is still to sound. For periods under
            // 13 samples several edges are under way together and the phase settles above 1; at a
            // period of 4 it stays a little over 13 / 4.
            phase += 1.0f;
        }
        slope = -1.0f / x->period.current;
        // Over a period the slope takes away what one edge of height 1 adds. The leak of 0.0005
        // per sample lets any remaining offset decay with a time constant of 2000 samples,
        // compared with 200000 in the pulse and synced kernels.
        integrator = 0.9995f * integrator + pm_vco_impulse_sum<false>(r) + slope;
        b.out[i] = pm_vco_output(x, integrator);
        phase += slope;
    }
    x->current = r;
    x->saw_slope = slope;
    x->saw_phase = phase;
    x->integrator = integrator;
}

static void pm_vco_pulse_process(t_module *m, int n)
{
    t_pm_vco *x = (t_pm_vco *)m;
    const t_pm_vco_block b = pm_vco_block(x);
    if (pm_vco_silent(x, b.out, n))
        return;
    t_pm_vco_impulse *r = x->current;
    float integrator = x->integrator;
    for (int i = 0; i < n; ++i)
    {
        pm_vco_gate(x, b.gate[i]);
        x->period.step();
        x->high_part.step();
        if (pm_vco_control_due(x))
            pm_vco_free_control(x, b, i, FREE_PULSE);
        // A low phase (kind 0) lasts the period less the high part, and a high phase lasts the
        // high part.
        const float interval =
            r->kind == 0 ? x->period.current - x->high_part.current : x->high_part.current;
        // The excess over the interval becomes the new edge's lag. An interval of 20.25 samples
        // measured from time 0 is passed at time 21, so the edge starts 0.75 samples late at table
        // entry 24, and no timing error builds up from cycle to cycle.
        const float late = r->time - interval;
        if (late >= 0.0f)
            r = pm_vco_start(r->next, late);
        integrator = 0.999995f * integrator + pm_vco_impulse_sum<false>(r);
        b.out[i] = pm_vco_output(x, integrator);
    }
    x->current = r;
    x->integrator = integrator;
}

static void pm_vco_noise_process(t_module *m, int n)
{
    t_pm_vco *x = (t_pm_vco *)m;
    float *out = module_output(m, 1);
    if (pm_vco_silent(x, out, n))
        return;
    // No ramp, gate or control update runs here, so pitch and width glides stand still during
    // noise and carry on when another wave is chosen.
    for (int i = 0; i < n; ++i)
        out[i] = noise_sample();
}

// Ramps step before the control update, which may give them new targets, and the kernel reads
// their current values only after this returns.
static inline void pm_vco_sync_stage(t_pm_vco *x, const t_pm_vco_block &b, int i, bool pulse)
{
    pm_vco_gate(x, b.gate[i]);
    x->period.step();
    x->high_part.step();
    x->master_period.step();
    if (pm_vco_control_due(x))
        pm_vco_sync_control(x, b, i, pulse);
}

// The pulse whose slave cycle restarts, low, at every master reset.
static void pm_vco_process(t_module *m, int n)
{
    t_pm_vco *x = (t_pm_vco *)m;
    const t_pm_vco_block b = pm_vco_block(x);
    if (pm_vco_silent(x, b.out, n))
        return;
    t_pm_vco_impulse *r = x->current;
    float w = x->master_phase, integrator = x->integrator;
    for (int i = 0; i < n; ++i)
    {
        pm_vco_sync_stage(x, b, i, true);
        const float p = x->period.current, h = x->high_part.current;
        // How late the next slave edge is; g below is the same measure for the master reset. Both
        // count samples, so comparing them tells which came first within the sample.
        const float d = r->time - (r->kind == 0 ? p - h : h);
        float g = w - x->master_period.current;
        if (g < 0.0f)
        {
            w += 1.0f;
            if (d >= 0.0f)
                r = pm_vco_start(r->next, d);
        }
        else
        {
            // An edge that fell before the reset still has to be started, as it decides which
            // record comes next and thus whether the reset finds the pulse high or low. An edge
            // due after the reset is dropped, because the cycle has restarted by then.
            if (d >= 0.0f && d > g) // the slave edge came first
                r = pm_vco_start(r->next, d);
            // The lateness can reach a whole sample when the master period shrinks quickly; it is
            // limited in the same way as a late edge.
            if (g >= 1.0f)
                g = 0.99f;
            // g samples have already passed since the reset, and the 1 moves the count on to the
            // next sample.
            w = g + 1.0f;
            // A falling edge has base +1, so a base of 0 or less here means the rising one is
            // next. With g 0.25, a period of 50 and a high part of 10, that edge gets a lag of
            // -39.75 and begins to sound about 40 samples on.
            t_pm_vco_impulse *next = r->next;
            // Low at the reset: no edge now, the rising one moves a whole interval on.
            if (next->base <= 0.0f)
                r = pm_vco_start(next, g - (r->kind == 0 ? p - h : h));
            else
                r = pm_vco_start(next, g);
        }
        integrator = 0.999995f * integrator + pm_vco_impulse_sum<true>(r);
        b.out[i] = pm_vco_output(x, integrator);
    }
    x->current = r;
    x->master_phase = w;
    x->integrator = integrator;
}

// The sawtooth whose value is brought back to 1 at every master reset.
static void pm_vco_sync_saw_process(t_module *m, int n)
{
    t_pm_vco *x = (t_pm_vco *)m;
    const t_pm_vco_block b = pm_vco_block(x);
    if (pm_vco_silent(x, b.out, n))
        return;
    t_pm_vco_impulse *r = x->current;
    float w = x->master_phase, integrator = x->integrator;
    float slope = x->saw_slope, value = x->saw_phase;
    for (int i = 0; i < n; ++i)
    {
        pm_vco_sync_stage(x, b, i, false);
        const float a = value / slope;
        const float lag = a + 13.0f;
        float g = w - x->master_period.current;
        // The saw's own wrap is started if no reset is due, or if it happened before the reset,
        // meaning its lag is the larger one. A wrap due after the reset is skipped.
        if (a >= -13.0f && (g < 0.0f || lag > g))
        {
            r = pm_vco_start(r->next, lag);
            // Must be written at each start, because the record may still hold -1 from the pulse
            // ring or the height of an earlier reset.
            r->base = 1.0f;
            value += 1.0f;
        }
        if (g < 0.0f)
            w += 1.0f;
        else
        {
            if (g >= 1.0f)
                g = 0.99f;
            // The edge is centred 13 - g samples from now, so the step aims for a value that will
            // have fallen to 1 by then. With value 0.4, slope -0.02 and g 0.5 it is 0.6 + 0.25 =
            // 0.85; the value becomes 1.25 and reaches 1 after 12.5 samples.
            const float step = (1.0f - value) + slope * (g - 13.0f);
            r = pm_vco_start(r->next, g);
            r->base = step;
            value += step;
            w = g + 1.0f;
        }
        slope = -1.0f / x->period.current;
        integrator = 0.999995f * integrator + pm_vco_impulse_sum<true>(r) + slope;
        b.out[i] = pm_vco_output(x, integrator);
        value += slope;
    }
    x->current = r;
    x->master_phase = w;
    x->integrator = integrator;
    x->saw_slope = slope;
    x->saw_phase = value;
}

// ---- wave selection, reset, parameters ----

static void pm_vco_select_kernel(t_pm_vco *x)
{
    // Drops the offset filter's memory, so nothing of the previous waveform leaks into the new
    // one.
    x->dc_x1 = x->dc_y1 = x->dc_y2 = 0.0f;
    const float p = x->period.current;
    const bool sync = x->sync_on != 0;
    switch (x->wave_type)
    {
        case WAVE_SINE:
            x->module.process = pm_vco_sine_process;
            x->sine_phase = 0.0f;
            if (sync)
                x->sub_phase = 0.0f;
            x->integrator = 0.0f;
            break;
        // The synced sawtooth can take the pulse ring because it writes base at each start. The
        // free-running one relies on the ring for its heights, and the sub amount has to be
        // applied after the ring is rebuilt, since rebuilding resets the amplitudes.
        case WAVE_SAW:
            if (sync)
                pm_vco_pulse_ring(x);
            else
                pm_vco_saw_ring(x);
            x->saw_slope = -1.0f / p;
            // Half way down the fall from 1 to 0, with the integrator at 0, the output starts in
            // the middle of its swing and is centred on zero.
            x->saw_phase = 0.5f;
            if (sync)
                x->master_phase = 0.0f;
            else
                pm_vco_apply_sub(x, pm_vco_effective_sub(x));
            x->integrator = 0.0f;
            x->module.process = sync ? pm_vco_sync_saw_process : pm_vco_saw_process;
            break;
        case WAVE_PULSE:
        {
            // The ring starts in a low phase. With a width of 0.2 and the sub term left aside, the
            // output runs at -0.2 for four fifths of the cycle and at 0.8 for one fifth, which
            // averages 0.
            pm_vco_pulse_ring(x);
            const float s = pm_vco_effective_sub(x);
            if (sync)
                x->master_phase = 0.0f;
            else
                pm_vco_apply_sub(x, s);
            // The output starts at minus the integrator: centred on zero from the first cycle.
            x->integrator = x->pulse_width.target + 0.5f * s;
            x->module.process = sync ? pm_vco_process : pm_vco_pulse_process;
            break;
        }
        case WAVE_NOISE:
            x->module.process = pm_vco_noise_process;
            break;
        case WAVE_SYNCED_PULSE:
            x->module.process = pm_vco_process;
            break;
        default:
            break; // the running kernel stays
    }
}

static float pm_vco_base_period(const t_pm_vco *x)
{
    // An unclamped semitone count far off the keyboard would reach 0 or infinity.
    const float e = x->log2_rate - (float)x->semitones * 0.083333336f - (float)x->octave - 8.03136f;
    // At 44100 Hz with no transposition e is 7.397 and the period 168.56 samples; one octave down
    // doubles it. The upper limit of 24 corresponds to PERIOD_MAX.
    return exp2f(clamp_float(e, -24.0f, 24.0f));
}

static void pm_vco_retarget_base(t_pm_vco *x)
{
    x->base_period.rampTo(pm_vco_base_period(x));
}

// Octave, semitones and fine detune all enter the value reported under this id, so each of their
// setters calls this.
static void pm_vco_report_tuning(t_pm_vco *x)
{
    if (x->module.saved != 0 && x->module.listener != nullptr)
        x->module.listener->writeQueryResult(&x->module, TUNING_REPORT);
}

// The knob's value is kept apart from the modulator, so that either can change without the other's
// part piling up in the sum. The limits match the knob's ends: 10 / 274 at 0 and 137 / 274 at 127.
static void pm_vco_retarget_pulse_width(t_pm_vco *x)
{
    x->pulse_width.rampTo(
        clamp_float(x->pulse_width_raw + x->pw_modulator.value, 0.03649635f, 0.5f));
}

static void pm_vco_retarget_ratio(t_pm_vco *x)
{
    x->sync_ratio_ramp.rampTo(
        clamp_float(x->sync_ratio.getValue() * exp2f(x->sync_ratio_modulator.value), 1.0f, 20.0f));
}

static inline float pm_vco_sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

// Works on the whole number, so 0.9 still counts as not inverted.
static inline float pm_vco_inverted(float v)
{
    return parameter_math::truncToInt(v) != 0 ? -1.0f : 1.0f;
}

static int pm_vco_set_parameter(t_module *m, t_message *message)
{
    t_pm_vco *x = (t_pm_vco *)m;
    const int kind = message->kind;
    const bool plain = kind == MESSAGE_VALUE;
    // Both MIDI forms are brought to float on the knob scale. Any other kind of message reads as
    // 0, and the ids in plain units ignore whatever is not MESSAGE_VALUE.
    const float v = kind == MESSAGE_MIDI_FLOAT || plain ? message->value.f
                    : kind == MESSAGE_MIDI_INT          ? (float)message->value.i
                                                        : 0.0f;
    switch (message->id)
    {
        case OCTAVE_PARAM:
            x->octave = parameter_math::truncToInt(clamp_float(v, 0.0f, 6.0f)) - 3;
            pm_vco_retarget_base(x);
            pm_vco_report_tuning(x);
            break;
        case SEMITONES_PARAM:
            // The knob's 12 is no transposition. The result is not limited to a musical range;
            // pm_vco_base_period clamps the exponent instead.
            x->semitones = saturate_int((long long)parameter_math::truncToInt(v) - 12);
            pm_vco_retarget_base(x);
            pm_vco_report_tuning(x);
            break;
        case FINE_PARAM:
        {
            // A square law around 64 gives finer control near the centre: 96 gives 0.5 squared x
            // 0.25 = 0.0625 octaves, three quarters of a semitone, and 32 gives the same
            // downwards.
            const float d = v >= 64.0f ? (v - 64.0f) / 64.0f : (64.0f - v) / 64.0f;
            x->fine = (v >= 64.0f ? 0.25f : -0.25f) * d * d;
            pm_vco_report_tuning(x);
            break;
        }
        case WAVE_PARAM:
            // Makes the next sample run a control update, so the new kernel soon gets targets made
            // for it; the high part, for instance, is not kept up to date by the sine or the saw.
            x->control_countdown = 0;
            x->wave_type = parameter_math::truncToInt(v);
            pm_vco_select_kernel(x);
            break;
        case FM1_PARAM:
            // 64 gives 1 octave per unit of input and 127 about 3.94.
            x->freq_mod1 = v * v / 4096.0f;
            break;
        case FM2_PARAM:
            x->freq_mod2 = v * v / 4096.0f;
            break;
        case PULSE_WIDTH_PARAM:
            x->pulse_width_raw = (v + 10.0f) * 0.003649635f;
            pm_vco_retarget_pulse_width(x);
            break;
        case PWM_PARAM:
            x->pulse_width_mod = v * v * 6.200012e-05f;
            break;
        case ENV_AMOUNT_PARAM:
            x->pitch_env_amount.updateMidiValueFloat(v);
            pm_vco_envelope_switch(x);
            break;
        case ENV_TIME_PARAM:
            x->pitch_env_time.updateMidiValueFloat(v);
            break;
        case SUB_AND_RATIO_PARAM:
            // One knob moves both values, and the kernel decides which is heard: the free-running
            // waves use the sub amount and the synced ones the ratio.
            x->sub_amount.updateMidiValueFloat(v);
            pm_vco_apply_sub(x, x->sub_amount.getValue());
            x->sync_ratio.updateMidiValueFloat(v);
            x->sync_ratio_ramp.rampTo(x->sync_ratio.getValue());
            break;
        case SYNC_PARAM:
            x->sync_on = parameter_math::truncToInt(v) != 0;
            pm_vco_select_kernel(x);
            break;
        case FM2_SIGN_PARAM:
            x->freq_mod2_sign = pm_vco_inverted(v);
            break;
        case PWM_SIGN_PARAM:
            x->pulse_width_mod_sign = pm_vco_inverted(v);
            break;
        case ENV_SIGN_PARAM:
            x->pitch_env_sign = pm_vco_inverted(v);
            break;
        case SUB_PARAM:
            x->sub_amount.updateMidiValueFloat(v);
            pm_vco_apply_sub(x, pm_vco_effective_sub(x));
            break;
        case RATIO_PARAM:
            x->sync_ratio.updateMidiValueFloat(v);
            pm_vco_retarget_ratio(x);
            break;
        case FM1_PLAIN_PARAM:
            if (plain)
                x->freq_mod1 = v;
            break;
        case FM2_PLAIN_PARAM:
            if (plain)
            {
                // Splits the signed value into the magnitude and sign that the knob and invert
                // switch use; pm_vco_get_parameter multiplies them together again.
                x->freq_mod2 = fabsf(v);
                x->freq_mod2_sign = pm_vco_sign(v);
            }
            break;
        case PWM_PLAIN_PARAM:
            if (plain)
            {
                x->pulse_width_mod = fabsf(v);
                x->pulse_width_mod_sign = pm_vco_sign(v);
            }
            break;
        case ENV_AMOUNT_PLAIN_PARAM:
            if (plain)
            {
                x->pitch_env_amount.updateValue(fabsf(v));
                x->pitch_env_sign = pm_vco_sign(v);
                pm_vco_envelope_switch(x);
            }
            break;
        case ON_OFF_PARAM:
            x->on_off.updateMidiValue(parameter_math::truncToInt(v));
            break;
        default:
            return module_set_parameter_default(m, message);
    }
    return 0;
}

static int pm_vco_get_parameter(t_module *m, int id, t_message *out)
{
    const t_pm_vco *x = (const t_pm_vco *)m;
    using parameter_math::truncToInt;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    int value = 0;
    float plain = 0.0f;
    bool is_plain = false;
    switch (id)
    {
        case OCTAVE_PARAM:
            value = saturate_int((long long)x->octave + 3);
            break;
        case SEMITONES_PARAM:
            value = saturate_int((long long)x->semitones + 12);
            break;
        case FINE_PARAM:
            // Undoes the square law of the setter, with 0.5 added so that truncation rounds. A
            // detune of 0.0625 gives 32 + 64.5 = 96.5 and reads back as 96.
            value = truncToInt(x->fine < 0.0f ? 64.5f - 64.0f * sqrtf(-4.0f * x->fine)
                                              : 64.0f * sqrtf(4.0f * x->fine) + 64.5f);
            break;
        case WAVE_PARAM:
            value = x->wave_type;
            break;
        case FM1_PARAM:
            value = truncToInt(64.0f * sqrtf(x->freq_mod1) + 0.5f);
            break;
        case FM2_PARAM:
            value = truncToInt(64.0f * sqrtf(x->freq_mod2) + 0.5f);
            break;
        case PULSE_WIDTH_PARAM:
            // The inverse of (v + 10) / 274, rounded. It reads the ramp's target, so a glide in
            // progress reports where it is heading, with the modulator and the limits included.
            value = truncToInt(274.0f * x->pulse_width.target - 9.5f);
            break;
        case PWM_PARAM:
            value = truncToInt(127.0f * sqrtf(x->pulse_width_mod) + 0.5f);
            break;
        case TUNING_REPORT:
            value = truncToInt(exp2f((float)x->octave + x->fine + (float)x->semitones / 12.0f));
            break;
        case ENV_AMOUNT_PARAM:
            value = x->pitch_env_amount.getMidiValue();
            break;
        case ENV_TIME_PARAM:
            value = x->pitch_env_time.getMidiValue();
            break;
        case SUB_AND_RATIO_PARAM:
        case SUB_PARAM:
            value = x->sub_amount.getMidiValue();
            break;
        case SYNC_PARAM:
            value = x->sync_on;
            break;
        case FM2_SIGN_PARAM:
            value = x->freq_mod2_sign == -1.0f;
            break;
        case PWM_SIGN_PARAM:
            value = x->pulse_width_mod_sign == -1.0f;
            break;
        case ENV_SIGN_PARAM:
            value = x->pitch_env_sign == -1.0f;
            break;
        case RATIO_PARAM:
            value = x->sync_ratio.getMidiValue();
            break;
        case FM1_PLAIN_PARAM:
            is_plain = true;
            plain = x->freq_mod1;
            break;
        case FM2_PLAIN_PARAM:
            is_plain = true;
            plain = x->freq_mod2 * x->freq_mod2_sign;
            break;
        case PWM_PLAIN_PARAM:
            is_plain = true;
            plain = x->pulse_width_mod * x->pulse_width_mod_sign;
            break;
        case ENV_AMOUNT_PLAIN_PARAM:
            is_plain = true;
            plain = x->pitch_env_amount.getValue() * x->pitch_env_sign;
            break;
        case ON_OFF_PARAM:
            value = x->on_off.getMidiValue();
            break;
        default:
            // An id without a case is answered with the whole number 0 and the same return value
            // as a known one.
            break;
    }
    if (is_plain)
    {
        out->kind = MESSAGE_VALUE;
        out->value.f = plain;
    }
    else
        out->value.i = value;
    return 0;
}

// Labels of 23 characters, a leading blank included.
static const char *const LABEL_ON_OFF = " on_off                ";
static const char *const LABEL_SEMITONES = " semitones             ";
static const char *const LABEL_FINE = " fine                  ";
static const char *const LABEL_OCTAVE = " octave                ";
static const char *const LABEL_WAVE = " wave_type             ";
static const char *const LABEL_FM1 = " freq_mod1             ";
static const char *const LABEL_FM2 = " freq_mod2             ";
static const char *const LABEL_PW = " pulse_width           ";
static const char *const LABEL_PWM = " pulse_width_mod       ";
static const char *const LABEL_SUB = " sub_amount            ";
static const char *const LABEL_ENV_AMOUNT = " pitch_env_amount      ";
static const char *const LABEL_ENV_TIME = " pitch_env_time        ";
static const char *const LABEL_SYNC = " sync_on               ";
static const char *const LABEL_FM2_INV = " freq_mod2_inv         ";
static const char *const LABEL_PWM_INV = " pulse_width_mod_inv   ";
static const char *const LABEL_ENV_INV = " pitch_env_amount_inv  ";
static const char *const LABEL_RATIO = " sync_ratio            ";

static int pm_vco_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_pm_vco *x = (const t_pm_vco *)m;
    state_write_int(out, indent, LABEL_ON_OFF, x->on_off.getMidiValue());
    state_write_int(out, indent, LABEL_SEMITONES, x->semitones);
    state_write_float(out, indent, LABEL_FINE, x->fine);
    state_write_int(out, indent, LABEL_OCTAVE, x->octave);
    state_write_int(out, indent, LABEL_WAVE, x->wave_type);
    state_write_float(out, indent, LABEL_FM1, x->freq_mod1);
    state_write_float(out, indent, LABEL_FM2, x->freq_mod2);
    // The target rather than the current value, so saving during a glide stores the width being
    // approached.
    state_write_float(out, indent, LABEL_PW, x->pulse_width.target);
    state_write_float(out, indent, LABEL_PWM, x->pulse_width_mod);
    state_write_float(out, indent, LABEL_SUB, x->sub_amount.getValue());
    state_write_float(out, indent, LABEL_ENV_AMOUNT, x->pitch_env_amount.getValue());
    state_write_float(out, indent, LABEL_ENV_TIME, x->pitch_env_time.getValue());
    state_write_int(out, indent, LABEL_SYNC, x->sync_on);
    state_write_int(out, indent, LABEL_FM2_INV, x->freq_mod2_sign == -1.0f);
    state_write_int(out, indent, LABEL_PWM_INV, x->pulse_width_mod_sign == -1.0f);
    state_write_int(out, indent, LABEL_ENV_INV, x->pitch_env_sign == -1.0f);
    // The ratio shares its knob with the sub amount; its own line keeps a ratio set alone.
    state_write_float(out, indent, LABEL_RATIO, x->sync_ratio.getValue());
    return 0;
}

// Skips the label's leading blank and requires a blank right after the name. That keeps
// "freq_mod2" from matching the "freq_mod2_inv" label, where an underscore follows. An empty name
// matches nothing, because the character tested is then the label's first letter.
static bool label_is(const char *label, const char *name)
{
    const size_t length = strlen(name);
    return strncmp(label + 1, name, length) == 0 && label[length + 1] == ' ';
}

// A malformed number reads as 0.
static int state_int(const char *value)
{
    int v = 0;
    state_value_int(value, &v);
    return v;
}

static float state_float(const char *value)
{
    float v = 0.0f;
    state_value_float(value, &v);
    return v;
}

static int pm_vco_load_state(t_module *m, std::istream &in)
{
    t_pm_vco *x = (t_pm_vco *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    bool ratio_read = false;
    float ratio = 1.0f;
    while (state_read_pair(in, name, value))
    {
        // State values are plain ones, without the offsets the knobs have: semitones are stored as
        // -12 to mean an octave down. A name that matches no label is skipped.
        if (label_is(LABEL_ON_OFF, name))
            x->on_off.updateMidiValue(state_int(value));
        else if (label_is(LABEL_SEMITONES, name))
            x->semitones = state_int(value);
        else if (label_is(LABEL_OCTAVE, name))
            x->octave = state_int(value);
        else if (label_is(LABEL_WAVE, name))
            x->wave_type = state_int(value);
        else if (label_is(LABEL_SYNC, name))
            x->sync_on = state_int(value) != 0;
        else if (label_is(LABEL_FINE, name))
            x->fine = state_float(value);
        else if (label_is(LABEL_FM1, name))
            x->freq_mod1 = state_float(value);
        else if (label_is(LABEL_FM2, name))
            x->freq_mod2 = state_float(value);
        else if (label_is(LABEL_PWM, name))
            x->pulse_width_mod = state_float(value);
        else if (label_is(LABEL_PW, name))
            x->pulse_width.rampTo(state_float(value));
        else if (label_is(LABEL_SUB, name))
        {
            x->sub_amount.updateValue(state_float(value));
            // A state without a "sync_ratio" line gets its ratio from the sub amount's knob
            // position, just as the shared knob would set it.
            x->sync_ratio.updateMidiValue(x->sub_amount.getMidiValue());
            x->sync_ratio_ramp.rampTo(x->sync_ratio.getValue());
        }
        else if (label_is(LABEL_ENV_AMOUNT, name))
        {
            x->pitch_env_amount.updateValue(state_float(value));
            if (x->pitch_env_amount.getValue() >= 0.02f)
                x->pitch_env_on = 1;
            else
                pm_vco_envelope_off(x);
        }
        else if (label_is(LABEL_ENV_TIME, name))
            x->pitch_env_time.updateValue(state_float(value));
        else if (label_is(LABEL_FM2_INV, name))
            x->freq_mod2_sign = state_int(value) != 0 ? -1.0f : 1.0f;
        else if (label_is(LABEL_PWM_INV, name))
            x->pulse_width_mod_sign = state_int(value) != 0 ? -1.0f : 1.0f;
        else if (label_is(LABEL_ENV_INV, name))
            x->pitch_env_sign = state_int(value) != 0 ? -1.0f : 1.0f;
        else if (label_is(LABEL_RATIO, name))
        {
            ratio_read = true;
            ratio = state_float(value);
        }
    }
    pm_vco_retarget_base(x);
    // Has to wait until all lines are read: it needs the wave and the sync switch together, and
    // the pulse also takes its starting level from the loaded width.
    pm_vco_select_kernel(x);
    // Selecting the saw or pulse kernel has just reset the edge heights, so the sub amount is
    // applied after it.
    pm_vco_apply_sub(x, x->sub_amount.getValue());
    if (ratio_read) // after "sub_amount", wherever the line stood
    {
        x->sync_ratio.updateValue(ratio);
        x->sync_ratio_ramp.rampTo(x->sync_ratio.getValue());
    }
    if (m->saved != 0 && m->listener != nullptr)
    {
        static const int reported[] = {
            ON_OFF_PARAM,        OCTAVE_PARAM,     SEMITONES_PARAM,   FINE_PARAM, WAVE_PARAM,
            FM1_PARAM,           FM2_PARAM,        PULSE_WIDTH_PARAM, PWM_PARAM,  TUNING_REPORT,
            SUB_AND_RATIO_PARAM, ENV_AMOUNT_PARAM, ENV_TIME_PARAM,    SYNC_PARAM, FM2_SIGN_PARAM,
            PWM_SIGN_PARAM,      ENV_SIGN_PARAM};
        for (int id : reported)
            m->listener->writeQueryResult(m, id);
        if (ratio_read)
            m->listener->writeQueryResult(m, RATIO_PARAM);
    }
    return 0;
}

// Only modulators whose effect is stored in a ramp, the ring or a flag need work here. The kernels
// read the others directly, at each control update or when the envelope starts.
static void pm_vco_parameter_changed(t_module *m, int id, intptr_t)
{
    t_pm_vco *x = (t_pm_vco *)m;
    switch (id)
    {
        case SUB_MODULATOR_PARAM:
            pm_vco_apply_sub(x, pm_vco_effective_sub(x));
            break;
        case RATIO_MODULATOR_PARAM:
            pm_vco_retarget_ratio(x);
            break;
        case ENV_AMOUNT_MODULATOR_PARAM:
            pm_vco_envelope_switch(x);
            break;
        case PW_MODULATOR_PARAM:
            pm_vco_retarget_pulse_width(x);
            break;
        default:
            break;
    }
}

static void pm_vco_reset(t_module *m)
{
    t_pm_vco *x = (t_pm_vco *)m;
    // Pitch jumps to its transposed value instead of gliding there. The edge ring, integrator and
    // oscillator phases are left as they are, so the waveform itself runs on.
    const float base = pm_vco_base_period(x);
    ramp_at_rest(&x->base_period, base, 100);
    ramp_at_rest(&x->period, base, 40);
    x->high_part.snapToTarget();
    x->pulse_width.snapToTarget();
    x->master_period.snapToTarget();
    x->sync_ratio_ramp.snapToTarget();
    x->dc_cutoff_ramp.snapToTarget();
    x->pitch_env_value = 0.0f;
    x->pitch_env_remaining = 0;
    x->dc_x1 = x->dc_y1 = x->dc_y2 = 0.0f;
}

// Only the envelope timing follows a new rate; pitch and the offset filter keep the creation's.
static void pm_vco_set_sample_rate(t_module *m, int rate)
{
    ((t_pm_vco *)m)->sample_rate = (float)rate;
}

static void pm_vco_destroy(t_module *m)
{
    t_pm_vco *x = (t_pm_vco *)m;
    // The block was allocated with calloc, so no destructor runs by itself. Each object built by
    // pm_vco_init_parameters must be listed here exactly once.
    x->sub_amount.~t_exp_parameter();
    x->sync_ratio.~t_exp_parameter();
    x->pitch_env_amount.~t_exp_parameter();
    x->pitch_env_time.~t_exp_parameter();
    x->on_off.~t_int_parameter();
    for (DirectParameter *p :
         {&x->key_follow_switch, &x->key_detune_mod, &x->modulator_pitch, &x->sub_amount_modulator,
          &x->sync_ratio_modulator, &x->env_amount_modulator, &x->env_time_modulator,
          &x->mod2_modulator, &x->pwm_mod_modulator, &x->pw_modulator})
        p->~DirectParameter();
}

static void pm_vco_direct(DirectParameter *p, int id, const char *name, float lo, float hi,
                          float value)
{
    new (p) DirectParameter();
    p->index = id;
    p->name = name;
    p->minimum = lo;
    p->maximum = hi;
    p->value = value;
}

static void pm_vco_init_parameters(t_pm_vco *x)
{
    // Construction must come before init and before registration, since the memory holds nothing
    // but zeros until then.
    new (&x->sub_amount) t_exp_parameter();
    new (&x->sync_ratio) t_exp_parameter();
    new (&x->pitch_env_amount) t_exp_parameter();
    new (&x->pitch_env_time) t_exp_parameter();
    new (&x->on_off) t_int_parameter();
    x->sub_amount.init(SUB_AND_RATIO_PARAM, 0.01f, 1.0f, 0.01f, "", 0);
    x->sync_ratio.init(SUB_AND_RATIO_PARAM, 1.0f, 20.0f, 1.0f, "sync_ratio", 0);
    x->pitch_env_amount.init(ENV_AMOUNT_PARAM, 0.01f, 6.0f, 0.01f, "", 0);
    x->pitch_env_time.init(ENV_TIME_PARAM, 0.01f, 10.0f, 0.3f, "", 0);
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 0);
    pm_vco_direct(&x->key_follow_switch, KEY_FOLLOW_PARAM, "key_follow_switch", 0.0f, 1.0f, 1.0f);
    pm_vco_direct(&x->key_detune_mod, KEY_DETUNE_PARAM, "key_detune_mod", -1.0f, 1.0f, 0.0f);
    pm_vco_direct(&x->modulator_pitch, MODULATOR_PITCH_PARAM, "modulator_pitch", -2.0f, 2.0f, 0.0f);
    const struct
    {
        DirectParameter *parameter;
        int id;
        const char *name;
    } modulators[] = {
        {&x->sub_amount_modulator, SUB_MODULATOR_PARAM, "sub_amount_modulator"},
        {&x->sync_ratio_modulator, RATIO_MODULATOR_PARAM, "sync_ratio_modulator"},
        {&x->env_amount_modulator, ENV_AMOUNT_MODULATOR_PARAM, "env_amount_modulator"},
        {&x->env_time_modulator, ENV_TIME_MODULATOR_PARAM, "env_time_modulator"},
        {&x->mod2_modulator, MOD2_MODULATOR_PARAM, "mod2_modulator"},
        {&x->pwm_mod_modulator, PWM_MODULATOR_PARAM, "pwm_mod_modulator"},
        {&x->pw_modulator, PW_MODULATOR_PARAM, "pw_modulator"}};
    // The value 0 is neutral for all seven: it is either added or used as a power of two, where it
    // gives a factor of 1.
    for (const auto &row : modulators)
        pm_vco_direct(row.parameter, row.id, row.name, -UNBOUNDED, UNBOUNDED, 0.0f);

    t_module *m = &x->module;
    // The sub amount, sync ratio and on/off switch are not registered; pm_vco_set_parameter and
    // pm_vco_get_parameter handle their ids themselves.
    module_add_parameter(m, &x->modulator_pitch, 0);
    for (const auto &row : modulators)
        module_add_parameter(m, row.parameter, 0);
    module_add_parameter(m, &x->key_follow_switch, 0);
    module_add_parameter(m, &x->key_detune_mod, 0);
    module_add_parameter(m, &x->pitch_env_amount, 0);
    module_add_parameter(m, &x->pitch_env_time, 0);
}

static void pm_vco_init_state(t_pm_vco *x, float rate, int buffer_size)
{
    x->sample_rate = rate;
    x->buffer_size = buffer_size;
    x->wave_type = WAVE_PULSE;
    x->log2_rate = log2f(rate);
    const float base = exp2f(x->log2_rate - 8.03136f); // 8.03136: log2 of middle C, 261.6256 Hz
    ramp_at_rest(&x->base_period, base, 100);
    ramp_at_rest(&x->period, base, 40);
    x->pulse_width_raw = 0.2f;
    ramp_at_rest(&x->pulse_width, 0.2f, 100);
    ramp_at_rest(&x->high_part, 0.2f * base, 40);
    pm_vco_pulse_ring(x);
    // The first control update comes only after 40 samples. Until then the kernel runs on the
    // periods and high part set here, so they must already be usable.
    x->control_countdown = 40;
    ramp_at_rest(&x->master_period, rate * 0.0038223378f, 40); // rate / 261.62
    // These are factors, so leaving them at the zero from calloc would silence their modulations.
    x->freq_mod2_sign = x->pulse_width_mod_sign = x->pitch_env_sign = 1.0f;
    ramp_at_rest(&x->sync_ratio_ramp, 1.0f, 100);
    // The offset filter starts at 20 Hz; its coefficients at 44100 Hz as given, else computed.
    x->dc_rate = 44100.0f;
    x->dc_cutoff = 20.0f;
    x->dc_gain = 8.1062317e-06f;
    x->dc_a1 = -1.9944444f;
    x->dc_a2 = 0.99445248f;
    if (rate != 44100.0f)
    {
        x->dc_rate = rate;
        pm_vco_dc_coefficients(x, 20.0f);
    }
    // About 25 control updates at 44100 Hz.
    ramp_at_rest(&x->dc_cutoff_ramp, 130.0f,
                 parameter_math::truncToInt(rate * 0.00057142857f)); // rate / 1750
}

t_module *create_pm_vco(const char *text)
{
    float rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &buffer_size, name) != 3)
        return nullptr;
    // The negated comparison also rejects a NaN, which a plain test for rate <= 0 would let
    // through.
    if (!(rate > 0.0f) || !isfinite(rate)) // pitch and filters are derived from its logarithm
        return nullptr;
    // Modules may be created on several threads; the table is filled by one of them, and the
    // others wait until it is complete.
    std::call_once(pm_vco_sinc_once, pm_vco_fill_sinc);
    t_pm_vco *x = (t_pm_vco *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 4, 2);
    pm_vco_init_state(x, rate, buffer_size);
    t_module *m = &x->module;
    m->tick = pm_vco_tick;
    // The synced pulse kernel is in place from the start and stays until a wave, sync or state
    // change calls pm_vco_select_kernel.
    m->process = pm_vco_process;
    m->set_parameter = pm_vco_set_parameter;
    m->get_parameter = pm_vco_get_parameter;
    m->save_state = pm_vco_save_state;
    m->load_state = pm_vco_load_state;
    m->set_sample_rate = pm_vco_set_sample_rate;
    m->reset = pm_vco_reset;
    m->parameter_changed = pm_vco_parameter_changed;
    m->destroy = pm_vco_destroy;
    // Registers parameters with the module, so module_init must have run before it.
    pm_vco_init_parameters(x);
    module_set_names(m, "pm_vco", name);
    return m;
}

// The filter's coefficients and cutoff ramp are prepared in every module, so setting the flag
// afterwards is enough to switch the filter in. A failed creation is passed on as null.
t_module *create_pm_vco_dc_fix(const char *text)
{
    t_module *m = create_pm_vco(text);
    if (m != nullptr)
        ((t_pm_vco *)m)->dc_fix = 1;
    return m;
}
