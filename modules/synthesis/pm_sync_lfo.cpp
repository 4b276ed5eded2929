// "pm_sync_lfo": the product voice's LFO. It runs free at a rate given as a tempo, or counts the
// pulses of a clock on input 1 and completes one cycle per tempo division, re-aiming its phase at
// every pulse so that it arrives on the cycle's last one. It restarts on a rising gate, runs a
// single cycle in "once" mode, fades in after a delay when the gate rises, and scales its rate and
// amplitude exponentially by inputs 4 and 3. Voice copies of a polyphonic graph can follow their
// master's clock through the snapshot the master takes at each block start.
//
// Five waveforms share one block frame: sine, triangle with a movable apex, pulse, random steps
// and gliding random. The wave type picks which kernel goes into the process slot.
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <new>
#include <ostream>
#include <stdlib.h>
#include <string.h>

// Produces a modulation signal sample by sample from a phase that runs through one cycle. In
// run_block, block_start fixes the per-block values; then sample_start handles restarts and the
// clock, the shape reads the phase, delay_and_fade applies the envelope, and the phase moves last.
// Stored parameters reach these kernels through the apply functions, which derive slopes, pulse
// counts and lengths from them, and pm_sync_lfo_update runs those functions together after
// creation, reset and loading. Restarts are requested through flags that the block frame picks up
// later, so among the parameter code only a change of phase offset moves the phase directly.
enum
{
    CLOCK_SOURCE_PARAM = 2,
    TEMPO_COARSE_PARAM = 3,
    TEMPO_FINE_PARAM = 4,
    STEPS_PARAM = 5,
    WAVE_TYPE_PARAM = 6,
    WAVE_POLARITY_PARAM = 7,
    PULSE_WIDTH_PARAM = 8,
    RESTART_PARAM = 10,
    ALT_TEMPO_PARAM = 11,
    PHASE_PARAM = 12,
    ENV_DELAY_PARAM = 14,
    ENV_FADE_PARAM = 15,
    RESET_ON_GATE_PARAM = 16,
    ONCE_PARAM = 17,
    RATE_MOD_PARAM = 18,
    RATE_MOD_INV_PARAM = 19,
    AMP_MOD_PARAM = 20,
    AMP_MOD_INV_PARAM = 21,
    ON_OFF_PARAM = 65535
};

// A rising gate leads from open to delaying if delay_length is at least 1, then to fading if
// fade_time exceeds fade_minimum, and back to open once fade_remaining has run out. A falling gate
// has no transition: the output stays open after the gate drops.
enum
{
    ENVELOPE_OPEN = 0,
    ENVELOPE_DELAYING = 1,
    ENVELOPE_FADING = 2
};

#define MODULATION_REFRESH 40 // samples between factor refreshes, minus one

typedef Parameter_T<LinearDriver, ParameterIntValue> t_int_param;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_param;

// The block comes zeroed from calloc and its parameter objects are constructed in place. A field
// of a type with a constructor therefore needs its own placement new in build_pm_sync_lfo and a
// matching destructor call in pm_sync_lfo_destroy.
typedef struct t_pm_sync_lfo
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t clock_source_param; // 0 internal clock, 1 input 1
    int32_t tempo_coarse_param; // whole BPM
    int32_t tempo_fine_param;   // tenths of a BPM
    int32_t steps_param;        // 0 free running, else a tempo division
    int32_t wave_type_param;
    int32_t wave_polarity_param;
    int32_t pulse_width_param; // 0 to 127
    float tempo_coarse, tempo_fine, tempo;
    // Kept when the polarity parameter is neither 0 nor 1, since apply_polarity writes nothing
    // then.
    float polarity; // the sine's sign
    float pulse_width_norm;
    float duty;
    float rise_slope, fall_slope, rise_offset, fall_offset;
    int32_t block_length;
    const float *gate_read;
    int32_t envelope_state;
    // Envelope times are converted with this copy of the sample rate, which pm_sync_lfo_reset
    // refreshes; a rate change alone leaves it as it was.
    float envelope_rate;
    float fade_gain, fade_target, fade_step;
    int32_t fade_remaining;
    // A delay_length of 0 means that no delay is wanted; delay_remaining has a meaning just while
    // the state is delaying.
    int32_t delay_length, delay_remaining;
    float fade_time;
    uint8_t last_gate;
    float delay_minimum, fade_minimum;
    float phase, increment; // a cycle runs from phase_offset to phase_offset + 1
    // Spacing of the clock in samples, pulses per cycle, and the pulse reached within the cycle.
    // pulse_count 0 means restarted and waiting for the first pulse.
    int32_t samples_since_pulse, cycle_pulses, pulse_count;
    // The steps shape outputs random_target; the gliding shape outputs random_current on its way
    // there. random_next survives as the value from which a reset resumes.
    float random_target, random_current, random_next, random_step;
    int32_t random_glide_length;
    float phase_offset;
    // reset_request is consumed by the next processed sample. The two latches turn a held gate or
    // a held restart message into a single event.
    int32_t gate_latch, reset_request, reset_latch;
    uint8_t restart_voices;
    float clock_level;
    int32_t clock_latch;
    float clock_half_period, clock_counter;
    t_exp_param alt_tempo;
    t_exp_param env_delay;
    t_exp_param env_fade;
    Parameter_T<LinearDriver, ParameterFloatValue> phase_parameter;
    // The parameter value behind the present phase_offset. It is compared instead of the offset,
    // because the offset may be a random share of the value.
    float last_phase;
    uint8_t do_reset_on_gate;
    uint8_t reset_fixed;
    t_int_param on_off;
    // Samples of the output already zeroed while switched off; 0 while running.
    int32_t cleared_length;
    t_int_param once;
    uint8_t once_done;
    Parameter_T<CubeDriver, ParameterFloatValue> rate_mod;
    t_int_param rate_mod_inv;
    Parameter_T<LinearDriver, ParameterFloatValue> amp_mod;
    t_int_param amp_mod_inv;
    uint8_t master_sync_request;
    // Taken at the first sample of every block, read by the voice copies.
    float snapshot_phase;
    int32_t snapshot_pulse_count;
    float snapshot_clock_level;
    int32_t snapshot_clock_latch;
    float snapshot_clock_counter;
    int32_t snapshot_samples_since_pulse;
    // Set in block_start on a voice copy whose follow_master is on. While it is null, the LFO uses
    // its own clock, phase and random values.
    struct t_pm_sync_lfo *master;
    uint8_t follow_master;
    float creation_delay_minimum, creation_fade_minimum;
    // Block-local factors and the inputs they were computed from.
    float rate_factor, amp_factor;
    float rate_input, amp_input;
    int32_t refresh_countdown;
} t_pm_sync_lfo;

static void pm_sync_lfo_apply(t_pm_sync_lfo *x, int id);

static void report(t_pm_sync_lfo *x, int id)
{
    if (x->module.listener != nullptr)
        x->module.listener->writeQueryResult(&x->module, id);
}

// ---- derived state -------------------------------------------------------------------------

// Tempo parts stay within what the messages reach (1 to 128 BPM and 0 to 9 tenths), so the clock
// half period never divides by a tempo of 0.
static int clamp_int(int v, int low, int high)
{
    return v < low ? low : (v > high ? high : v);
}

// Needs tempo above 0, which apply_tempo_parts ensures. At 48000 Hz and 120 BPM the half period is
// 30 * 48000 / (240 * 120) = 50 samples, so the internal clock gives a pulse about every 100
// samples. The result also goes to alt_tempo, which keeps both ways of setting the tempo in
// agreement.
static void tempo_update(t_pm_sync_lfo *x)
{
    x->tempo = x->tempo_coarse + x->tempo_fine;
    x->clock_half_period = 30.0f * x->sample_rate / (240.0f * x->tempo);
    x->alt_tempo.updateValue(x->tempo);
}

static void apply_tempo_parts(t_pm_sync_lfo *x)
{
    x->tempo_coarse_param = clamp_int(x->tempo_coarse_param, 1, 128);
    x->tempo_fine_param = clamp_int(x->tempo_fine_param, 0, 9);
    x->tempo_coarse = (float)x->tempo_coarse_param;
    x->tempo_fine = (float)x->tempo_fine_param * 0.1f;
    tempo_update(x);
}

// The steps decide the clock source: 0 selects the internal clock, a division selects input 1.
// This overwrites a source set by message or loaded from a state. With slopes true, duty must
// already be set, as it is the divisor; pm_sync_lfo_update passes false because apply_pulse_width
// runs right after, and during creation duty is still 0 at this point.
static void apply_steps(t_pm_sync_lfo *x, bool slopes)
{
    // Negative steps run free instead of indexing before the table.
    if (x->steps_param <= 0)
    {
        x->steps_param = 0;
        x->clock_source_param = 0;
    }
    else
    {
        if (x->steps_param >= TEMPO_DIVISION_COUNT)
            x->steps_param = TEMPO_DIVISION_COUNT - 1;
        x->clock_source_param = 1;
    }
    x->cycle_pulses = (int32_t)(60.0f * tempo_division_beats()[x->steps_param]);
    if (slopes)
    {
        x->fall_slope = -2.0f / x->duty;
        x->rise_slope = 2.0f / (1.0f - x->duty);
        x->rise_offset = -1.0f - x->duty * x->rise_slope;
    }
}

static void apply_pulse_width(t_pm_sync_lfo *x)
{
    const float width = (float)x->pulse_width_param;
    x->fall_offset = 1.0f;
    // Maps 0 to 127 onto 0.05 to 0.95. Neither duty nor 1 - duty can reach 0, so both slopes stay
    // finite.
    x->duty = width * 0.007086614f + 0.05f;
    x->pulse_width_norm = width * 0.007874016f;
    x->fall_slope = -2.0f / x->duty;
    x->rise_slope = 2.0f / (1.0f - x->duty);
    // Makes the rising line pass through -1 at duty and +1 at 1. With duty 0.5 the slope is 4 and
    // the offset -3: 4 * 0.5 - 3 = -1 and 4 * 1 - 3 = 1.
    x->rise_offset = -1.0f - x->duty * x->rise_slope;
}

static void pm_sync_lfo_process_wave0(t_module *m, int n);
static void pm_sync_lfo_process(t_module *m, int n);
static void pm_sync_lfo_process_wave2(t_module *m, int n);
static void pm_sync_lfo_process_wave3(t_module *m, int n);
static void pm_sync_lfo_process_wave4(t_module *m, int n);

// Swaps the kernel in the engine's process slot. Phase, clock and envelope live in the shared
// struct, so a new waveform carries on from where the old one stopped.
static void apply_wave_type(t_pm_sync_lfo *x)
{
    switch (x->wave_type_param)
    {
        case 0:
            x->module.process = pm_sync_lfo_process_wave0;
            break;
        case 2:
            x->module.process = pm_sync_lfo_process_wave2;
            break;
        case 3:
            x->module.process = pm_sync_lfo_process_wave3;
            break;
        case 4:
            x->module.process = pm_sync_lfo_process_wave4;
            break;
        // Type 1 and values outside the known range land on the triangle, so the slot is filled
        // whatever number was loaded.
        default:
            x->module.process = pm_sync_lfo_process;
            break;
    }
}

static void apply_polarity(t_pm_sync_lfo *x)
{
    if (x->wave_polarity_param == 0)
        x->polarity = 1.0f;
    else if (x->wave_polarity_param == 1)
        x->polarity = -1.0f;
}

// The start of each cycle. Restarting on the gate takes the offset as set; free-running voices
// take a random share of it, which keeps them apart.
static void phase_offset_update(t_pm_sync_lfo *x)
{
    const float p = x->phase_parameter.getValue();
    // An unchanged parameter must not draw a new random share, or each update would shift a
    // free-running voice.
    if (p == x->last_phase)
        return;
    // The factor is 1/32767, which scales a 15-bit random number to between 0 and 1.
    const float offset = x->do_reset_on_gate ? p : p * (float)rand15() * 3.0518509e-5f;
    // Moving the phase by the change of offset keeps the position within the cycle. Going from
    // offset 0 to 0.25 at phase 0.3 gives phase 0.55, still 0.3 into a cycle that now runs from
    // 0.25 to 1.25.
    x->phase += offset - x->phase_offset;
    x->phase_offset = offset;
    x->last_phase = p;
}

// A delay in progress keeps the share it has left. With 12000 of 48000 samples remaining at 48000
// Hz, a change from 1 to 2 seconds leaves 0.25 * 48000 * 2 = 24000 samples.
static void apply_delay(t_pm_sync_lfo *x)
{
    const float d = x->env_delay.getValue();
    if (x->envelope_state == ENVELOPE_DELAYING && x->delay_length != 0)
    {
        const float ratio = (float)x->delay_remaining / (float)x->delay_length;
        if (ratio > 0.0f)
            x->delay_remaining = parameter_math::truncToInt(ratio * x->envelope_rate * d);
    }
    // Written last, because the ratio above needs the old length. A time at or below the minimum
    // counts as no delay.
    x->delay_length = d > x->delay_minimum ? parameter_math::truncToInt(d * x->envelope_rate) : 0;
}

// A running fade keeps its remaining share and its present gain. Halfway through 1 second at 48000
// Hz, a change to 2 seconds leaves 48000 samples and a step of 0.5 / 48000, so the level doesn't
// jump.
static void apply_fade(t_pm_sync_lfo *x)
{
    const float e = x->env_fade.getValue();
    if (x->envelope_state == ENVELOPE_FADING)
    {
        // fade_time still holds the old time here, the one that fade_remaining was counted from;
        // it is replaced at the end.
        const int32_t whole = (int32_t)(x->fade_time * x->envelope_rate);
        const float r = whole != 0 ? (float)x->fade_remaining / (float)whole : 0.0f;
        if (r > 0.0f)
        {
            x->fade_remaining = (int32_t)(x->envelope_rate * r * e);
            if (x->fade_remaining != 0)
                x->fade_step = (x->fade_target - x->fade_gain) / (float)x->fade_remaining;
            else
                x->fade_gain = x->fade_target;
        }
    }
    x->fade_time = e;
}

// Leaves a flag rather than restarting at once: block_start hands the restart to the master and
// its voices together at a block boundary, which brings them into step. Without slaves nothing is
// requested.
static void request_voice_restart(t_pm_sync_lfo *x)
{
    if (x->module.slaves != nullptr)
        x->restart_voices = 1;
}

// Works out what follows from a stored parameter that has just changed. The gate-restart and once
// cases call back into this function for one another, but each first puts the other's flag into
// the state in which its case does nothing more, so the recursion ends after one level.
static void pm_sync_lfo_apply(t_pm_sync_lfo *x, int id)
{
    switch (id)
    {
        case TEMPO_COARSE_PARAM:
        case TEMPO_FINE_PARAM:
            apply_tempo_parts(x);
            break;
        case STEPS_PARAM:
            apply_steps(x, true);
            break;
        case WAVE_TYPE_PARAM:
            apply_wave_type(x);
            break;
        case WAVE_POLARITY_PARAM:
            apply_polarity(x);
            break;
        case PULSE_WIDTH_PARAM:
            apply_pulse_width(x);
            break;
        case ALT_TEMPO_PARAM:
        {
            const float a = x->alt_tempo.getValue();
            x->tempo_coarse_param = (int32_t)a;
            // The tenths are cut, not rounded: 97.58 gives 97 and 5. Values beyond the tempo range
            // are clamped next, so 300 becomes 128 and is written back to alt_tempo as such.
            x->tempo_fine_param = (int32_t)((a - truncf(a)) * 10.0f);
            apply_tempo_parts(x);
            break;
        }
        case PHASE_PARAM:
            phase_offset_update(x);
            break;
        case ENV_DELAY_PARAM:
            apply_delay(x);
            break;
        case ENV_FADE_PARAM:
            apply_fade(x);
            break;
        case RESET_ON_GATE_PARAM:
            if (!x->do_reset_on_gate)
            {
                request_voice_restart(x);
                // Once mode would stop after its cycle with no gate to start another, so it goes
                // off together with the gate restart. The listener is told, since this parameter
                // changed without a message of its own.
                if (x->once.getMidiValue() != 0)
                {
                    x->once.updateMidiValue(0);
                    pm_sync_lfo_apply(x, ONCE_PARAM);
                    report(x, ONCE_PARAM);
                }
            }
            break;
        case ONCE_PARAM:
            // A single cycle needs a gate to start the next one.
            if (x->once.getMidiValue() != 0 && !x->do_reset_on_gate)
            {
                x->do_reset_on_gate = 1;
                pm_sync_lfo_apply(x, RESET_ON_GATE_PARAM);
                report(x, RESET_ON_GATE_PARAM);
            }
            break;
        default:
            break;
    }
}

// Brings the derived state in line with the stored parameters. The pulse width comes after the
// steps because it supplies the slopes that apply_steps is told to leave out here.
static void pm_sync_lfo_update(t_pm_sync_lfo *x)
{
    apply_delay(x);
    apply_fade(x);
    apply_tempo_parts(x);
    apply_steps(x, false);
    apply_pulse_width(x);
    apply_wave_type(x);
    apply_polarity(x);
    if (!x->do_reset_on_gate)
        request_voice_restart(x);
    phase_offset_update(x);
    // Resolves the combination the other way round from the once message: there the gate restart
    // is switched on, here once is dropped and the stored gate setting wins.
    if (x->once.getMidiValue() != 0 && !x->do_reset_on_gate)
    {
        x->once.updateMidiValue(0);
        report(x, ONCE_PARAM);
    }
}

// ---- the block frame -----------------------------------------------------------------------

static float shape_sine(t_pm_sync_lfo *x)
{
    // The phase can run up to phase_offset + 1 and beyond 1, so it is folded back into 0 to 1 for
    // the polynomial.
    return sine_polynomial(x->phase - floorf(x->phase)) * x->polarity;
}

static float triangle_at(const t_pm_sync_lfo *x, float o)
{
    return o < x->pulse_width_norm ? x->fall_slope * o + x->fall_offset
                                   : x->rise_slope * o + x->rise_offset;
}

// Phases from 1 on belong to the part of the cycle before the offset. With width 0.5 and offset
// 0.25 the output is high from 0.25 to 0.5, low up to 1, and high again until 1.25. Once the end
// is reached, the comparison with phase_offset makes it rest low.
static float pulse_at(const t_pm_sync_lfo *x)
{
    const float o = x->phase;
    if (o < 1.0f)
        return o <= x->pulse_width_norm ? 1.0f : -1.0f;
    return o - 1.0f <= x->pulse_width_norm && o - 1.0f < x->phase_offset ? 1.0f : -1.0f;
}

// Draws the next random value and plans the glide to it. d is the spacing of the clock in samples
// and cycle the pulses per cycle, so 100 and 60 give a glide of about 6000 samples, one full
// cycle.
static void random_advance(t_pm_sync_lfo *x, int32_t d, int32_t cycle)
{
    const t_pm_sync_lfo *master = x->master;
    // A voice copy that isn't restarted by its gate takes the master's value, so the copies move
    // together. Otherwise the factor 2/32767 spreads a 15-bit number over -1 to 1.
    x->random_target = x->do_reset_on_gate || master == nullptr
                           ? (float)rand15() * 6.103702e-5f - 1.0f
                           : master->random_target;
    x->random_next = x->random_target;
    x->random_glide_length = (int32_t)((float)d * (float)cycle / x->sample_rate * x->sample_rate);
    if (x->random_glide_length > 0)
        x->random_step = (x->random_target - x->random_current) / (float)x->random_glide_length;
    else
    {
        x->random_glide_length = 0;
        x->random_current = x->random_target;
    }
}

static void wrap_below_one(t_pm_sync_lfo *x)
{
    if (x->phase >= 1.0f)
        x->phase -= floorf(x->phase);
}

// A product of 1 doubles and -1 halves: depth 2 with input 0.5 gives a factor of about 2.
static float modulation_factor(float depth, float input)
{
    return fast_exp2(depth * input);
}

static float rate_depth(const t_pm_sync_lfo *x)
{
    // With a tempo division the pulses set the speed. A factor on top would make the phase miss
    // the end that the increment was aimed at.
    if (x->steps_param != 0)
        return 0.0f;
    const float depth = x->rate_mod.getValue();
    return x->rate_mod_inv.getMidiValue() != 0 ? -depth : depth;
}

static float amp_depth(const t_pm_sync_lfo *x)
{
    const float depth = x->amp_mod.getValue();
    return x->amp_mod_inv.getMidiValue() != 0 ? -depth : depth;
}

// Answers false when the module is off and the block needs no further work. Restart requests and
// the search for the master come before that test, so they are handled even while it is off.
static bool block_start(t_pm_sync_lfo *x, int n)
{
    t_module *m = &x->module;
    if (x->restart_voices)
    {
        x->restart_voices = 0;
        x->reset_request = 1;
        // The slave list may hold modules of other types; the name is checked before the cast, or
        // the flag would be written into a foreign struct.
        for (t_module_node *node = m->slaves; node != nullptr; node = node->next)
            if (node->module != nullptr && node->module->type_name != nullptr &&
                strcmp(node->module->type_name, "pm_sync_lfo") == 0)
                ((t_pm_sync_lfo *)node->module)->reset_request = 1;
    }
    if (x->master == nullptr && x->follow_master && m->master != nullptr &&
        m->master->type_name != nullptr && strcmp(m->master->type_name, "pm_sync_lfo") == 0)
        x->master = (t_pm_sync_lfo *)m->master;
    float *out = module_output(m, 1);
    if (x->on_off.getMidiValue() == 0)
    {
        // Silence is written once and then left standing. After 64 zeroed samples, further blocks
        // of 64 are skipped, while a block of 128 is cleared again.
        if (x->cleared_length < n)
        {
            for (int i = 0; i < n; ++i)
                out[i] = 0.0f;
            x->cleared_length = n;
        }
        return false;
    }
    x->block_length = n;
    x->cleared_length = 0;
    x->gate_read = module_input(m, 2);
    x->rate_input = module_input(m, 4)[0];
    x->amp_input = module_input(m, 3)[0];
    x->rate_factor = modulation_factor(rate_depth(x), x->rate_input);
    x->amp_factor = modulation_factor(amp_depth(x), x->amp_input);
    x->refresh_countdown = MODULATION_REFRESH;
    // Tempo over 60 gives cycles per second: 120 BPM at 48000 Hz is 2 cycles per second, or
    // 1/24000 per sample. With a division, the increment is set at the pulses instead.
    if (x->steps_param == 0)
        x->increment = 0.016666668f * x->tempo / x->sample_rate;
    return true;
}

// Restart, snapshot, clock and pulse counting, and the modulation refresh of sample j.
static void sample_start(t_pm_sync_lfo *x, int j)
{
    t_module *m = &x->module;
    const float gate = module_input(m, 2)[j];
    // A requested restart comes before the gate test, so a sample performs one or the other.
    if (x->reset_request == 1)
    {
        x->phase = x->phase_offset;
        x->pulse_count = 0;
        x->reset_request = 0;
        const t_pm_sync_lfo *master = x->master;
        if (x->master_sync_request && master != nullptr)
        {
            // Takes over the master's clock state as well as its phase, so that the copy sees the
            // next pulse at the same sample. The snapshot is used because the live fields may
            // already stand at the end of the block.
            x->pulse_count = master->snapshot_pulse_count;
            x->clock_level = master->snapshot_clock_level;
            x->clock_latch = master->snapshot_clock_latch;
            x->clock_counter = master->snapshot_clock_counter;
            x->samples_since_pulse = master->snapshot_samples_since_pulse;
            float phase = master->snapshot_phase;
            if (phase >= 1.0f)
                phase = 0.0f;
            else if (phase < 0.0f)
                phase -= floorf(phase);
            x->phase = phase;
            x->master_sync_request = 0;
        }
    }
    else if (gate >= 0.1f && x->gate_latch == 0 && x->do_reset_on_gate)
    {
        // The increment is left alone on a gate restart: the phase moves on from the offset at its
        // last speed until the next pulse aims it anew.
        random_advance(x, x->samples_since_pulse, x->cycle_pulses);
        x->phase = x->phase_offset;
        x->pulse_count = 0;
        x->once_done = 0;
        x->gate_latch = 1;
    }
    else if (gate < 0.1f)
        x->gate_latch = 0;

    // Taken after the restart but before the clock is advanced. A copy that loads these values
    // then runs the clock code for this sample itself, so the sample isn't counted twice.
    if (j == 0)
    {
        x->snapshot_pulse_count = x->pulse_count;
        x->snapshot_clock_level = x->clock_level;
        x->snapshot_clock_latch = x->clock_latch;
        x->snapshot_clock_counter = x->clock_counter;
        x->snapshot_samples_since_pulse = x->samples_since_pulse;
        x->snapshot_phase = x->phase;
    }

    bool pulse = false;
    if (x->clock_source_param == 0 || x->clock_source_param == 1)
    {
        if (x->clock_source_param == 0)
        {
            x->clock_counter += 1.0f;
            if (x->clock_counter > x->clock_half_period)
            {
                // Subtracting instead of zeroing carries the remainder over, so a fractional half
                // period is kept on average.
                x->clock_counter -= x->clock_half_period;
                x->clock_level = x->clock_level > 0.5f ? 0.0f : 1.0f;
            }
        }
        else
            x->clock_level = module_input(m, 1)[j];
        // A pulse is a rise to 0.1 or more after the level has been below it; clock_latch blocks a
        // second pulse while the level stays high. Both clock sources share this test.
        if (x->clock_level >= 0.1f && x->clock_latch == 0)
            pulse = true;
        else if (x->clock_level < 0.1f && x->clock_latch == 1)
            x->clock_latch = 0;
    }

    if (pulse)
    {
        const int32_t d = x->samples_since_pulse;
        const int32_t cycle = x->cycle_pulses;
        int32_t before = x->pulse_count;
        int32_t count;
        // A change to a shorter division can leave the count beyond the new cycle. At 50 pulses
        // with a cycle of 30, the next pulse starts a new cycle.
        if (before < cycle)
            count = before + 1;
        else
        {
            count = 1;
            // Once mode leaves the phase where it is, and once_done holds it there until a gate
            // restart clears the flag.
            if (x->once.getMidiValue() != 0)
                x->once_done = 1;
            else if (x->steps_param != 0)
                x->phase = x->phase_offset;
            else
                wrap_below_one(x);
            random_advance(x, d, cycle);
            // This pulse is the first of the new cycle, so the division below must cover the full
            // number of pulses.
            before = 0;
        }
        // Spreads the rest of the cycle over the pulses that remain. With offset 0, phase 0.5, 30
        // of 60 pulses done and 100 samples between pulses, the step is 0.5 / (30 * 100) = 1/6000.
        // If the phase lags at 0.48, the step grows to 0.52 / 3000 and catches up. A spacing of 0
        // has no speed to derive, so the phase waits for the next pulse.
        if (x->steps_param != 0)
            x->increment =
                d != 0 ? (x->phase_offset + 1.0f - x->phase) / ((float)(cycle - before) * (float)d)
                       : 0.0f;
        else
            wrap_below_one(x);
        // The phase is already past the end of the cycle. It is held there until a new cycle
        // begins, rather than running backwards.
        if (x->increment < 0.0f)
        {
            x->phase = x->phase_offset + 1.0f;
            x->increment = 0.0f;
        }
        // Counts the pulse's own sample, so at the next pulse the value equals the distance
        // between the two: 100 for pulses at samples 0 and 100.
        x->samples_since_pulse = 1;
        x->pulse_count = count;
        x->clock_latch = 1;
    }
    else
        x->samples_since_pulse += 1;

    // The countdown starts at 40 and acts on reaching -1, so the first refresh falls on sample 40
    // of a block and later ones follow every 41 samples. The exponential is computed again just
    // for an input that has changed.
    if (--x->refresh_countdown < 0)
    {
        x->refresh_countdown = MODULATION_REFRESH;
        const float rateDepth = rate_depth(x);
        const float ampDepth = amp_depth(x);
        const float rateIn = module_input(m, 4)[j];
        const float ampIn = module_input(m, 3)[j];
        if (rateDepth != 0.0f && rateIn != x->rate_input)
        {
            x->rate_input = rateIn;
            x->rate_factor = modulation_factor(rateDepth, rateIn);
        }
        if (ampDepth != 0.0f && ampIn != x->amp_input)
        {
            x->amp_input = ampIn;
            x->amp_factor = modulation_factor(ampDepth, ampIn);
        }
    }
}

// Starts at gain 0; the caller outputs 0 for this sample and the first step is added on the next
// one. A fade too short for one sample leaves gain 1, and the following sample opens the envelope.
static void start_fade(t_pm_sync_lfo *x)
{
    x->envelope_state = ENVELOPE_FADING;
    x->fade_gain = 0.0f;
    x->fade_target = 1.0f;
    x->fade_remaining = (int32_t)(x->fade_time * x->envelope_rate);
    if (x->fade_remaining > 0)
        x->fade_step = 1.0f / (float)x->fade_remaining;
    else
    {
        x->fade_remaining = 0;
        x->fade_gain = 1.0f;
    }
}

// The delay and fade after a rising gate; answers the output sample for the shape value v.
static float delay_and_fade(t_pm_sync_lfo *x, float v)
{
    // Moves through the gate input by one, so this function must run exactly once per sample or
    // the gate and the output drift apart.
    const bool high = *x->gate_read++ > 0.1f;
    const bool edge = high && x->last_gate == 0;
    float out = v;
    if (x->envelope_state == ENVELOPE_DELAYING && !edge)
    {
        const int32_t k = x->delay_remaining;
        x->delay_remaining = k - 1;
        out = 0.0f;
        // The last delayed sample is still silent and prepares the next state. With a length of 3
        // started from the open state, the edge sample and the three with k = 3, 2 and 1 are
        // silent, then the fade or the open signal follows.
        if (k <= 1)
        {
            if (x->fade_time > x->fade_minimum)
                start_fade(x);
            else
                x->envelope_state = ENVELOPE_OPEN;
        }
    }
    else if (edge)
    {
        if (x->envelope_state == ENVELOPE_DELAYING)
        {
            // A new edge while delaying starts the delay over, this sample counting as its first.
            const int32_t k = x->delay_length;
            x->delay_remaining = k - 1;
            out = 0.0f;
            if (k <= 1)
            {
                if (x->fade_time > x->fade_minimum)
                    start_fade(x);
                else
                    x->envelope_state = ENVELOPE_OPEN;
            }
        }
        else if (x->delay_length >= 1)
        {
            x->delay_remaining = x->delay_length;
            x->envelope_state = ENVELOPE_DELAYING;
            out = 0.0f;
        }
        else if (x->fade_time > x->fade_minimum)
        {
            start_fade(x);
            out = 0.0f;
        }
        else
        {
            // Neither delay nor fade is set: the shape passes unchanged. If an old fade was still
            // running, its remaining count of 0 ends it on the next sample.
            x->fade_gain = x->fade_target = 1.0f;
            x->fade_remaining = 0;
        }
    }
    else if (x->envelope_state == ENVELOPE_FADING)
    {
        if (x->fade_remaining != 0)
        {
            --x->fade_remaining;
            x->fade_gain += x->fade_step;
            out = v * x->fade_gain;
        }
        else
            x->envelope_state = ENVELOPE_OPEN;
    }
    x->last_gate = high ? 1 : 0;
    return out;
}

// Holds the phase at the end of its cycle until a pulse or a restart moves it back, and holds it
// earlier if once mode has finished.
static bool phase_may_advance(const t_pm_sync_lfo *x)
{
    return x->phase < x->phase_offset + 1.0f && !(x->once.getMidiValue() != 0 && x->once_done);
}

enum Shape
{
    SHAPE_SINE,
    SHAPE_TRIANGLE,
    SHAPE_PULSE,
    SHAPE_STEPS,
    SHAPE_GLIDE
};

// One instance is built per waveform, so the switch depends on a compile-time constant. The output
// uses the phase as it stood before this sample's step, which lets the first sample after a
// restart show the start of the cycle.
template <Shape shape>
static void run_block(t_module *m, int n)
{
    t_pm_sync_lfo *x = (t_pm_sync_lfo *)m;
    if (!block_start(x, n))
        return;
    float *out = module_output(m, 1);
    for (int j = 0; j < n; ++j)
    {
        sample_start(x, j);
        float v;
        bool advance = phase_may_advance(x);
        switch (shape)
        {
            case SHAPE_SINE:
                v = shape_sine(x);
                break;
            case SHAPE_TRIANGLE:
            {
                const float o = x->phase;
                if (o < 1.0f)
                    v = triangle_at(x, o);
                else if (o - 1.0f < x->phase_offset)
                    v = triangle_at(x, o - 1.0f);
                else
                {
                    // The cycle has ended: its start value, and the phase rests.
                    v = triangle_at(x, x->phase_offset);
                    advance = false;
                }
                break;
            }
            case SHAPE_PULSE:
                v = pulse_at(x);
                break;
            case SHAPE_STEPS:
                v = x->random_target;
                break;
            case SHAPE_GLIDE:
                v = x->random_current;
                break;
        }
        // The amplitude factor is applied ahead of the envelope, so a delay or fade also silences
        // or scales the modulated level.
        out[j] = delay_and_fade(x, v * x->amp_factor);
        if (shape == SHAPE_GLIDE && x->random_glide_length > 0)
        {
            x->random_current += x->random_step;
            // Lands exactly on the target, dropping the rounding error collected by the repeated
            // additions.
            if (--x->random_glide_length == 0)
                x->random_current = x->random_target;
        }
        if (advance)
            x->phase += x->increment * x->rate_factor;
    }
}

static void pm_sync_lfo_process_wave0(t_module *m, int n)
{
    run_block<SHAPE_SINE>(m, n);
}

static void pm_sync_lfo_process(t_module *m, int n)
{
    run_block<SHAPE_TRIANGLE>(m, n);
}

static void pm_sync_lfo_process_wave2(t_module *m, int n)
{
    run_block<SHAPE_PULSE>(m, n);
}

static void pm_sync_lfo_process_wave3(t_module *m, int n)
{
    run_block<SHAPE_STEPS>(m, n);
}

static void pm_sync_lfo_process_wave4(t_module *m, int n)
{
    run_block<SHAPE_GLIDE>(m, n);
}

// ---- messages, queries and state -----------------------------------------------------------

static int pm_sync_lfo_set_parameter(t_module *m, t_message *message)
{
    t_pm_sync_lfo *x = (t_pm_sync_lfo *)m;
    int v;
    float f;
    switch (message->kind)
    {
        case MESSAGE_MIDI_INT:
            v = message->value.i;
            f = (float)v;
            break;
        case MESSAGE_MIDI_FLOAT:
            f = message->value.f;
            if (!isfinite(f))
                return 0;
            // 2147483520 is the largest float below 2 to the power 31; a conversion beyond the
            // integer range would be undefined.
            v = f >= 2147483520.0f ? 2147483520 : (f <= -2147483520.0f ? -2147483520 : (int)f);
            break;
        case MESSAGE_VALUE:
            f = message->value.f;
            if (!isfinite(f))
                return 0;
            v = 0;
            break;
        default:
            return 0;
    }
    const bool plain = message->kind == MESSAGE_VALUE;
    switch (message->id)
    {
        case CLOCK_SOURCE_PARAM:
            x->clock_source_param = v;
            break;
        case TEMPO_COARSE_PARAM:
            // Messages carry 0 to 127 for 1 to 128 BPM. The clamp comes before the addition, so
            // the largest integer can't overflow. pm_sync_lfo_get_parameter takes the 1 off again.
            x->tempo_coarse_param = clamp_int(v, 0, 127) + 1;
            apply_tempo_parts(x);
            break;
        case TEMPO_FINE_PARAM:
            x->tempo_fine_param = v;
            apply_tempo_parts(x);
            break;
        case STEPS_PARAM:
            x->steps_param = v;
            apply_steps(x, true);
            break;
        case WAVE_TYPE_PARAM:
            x->wave_type_param = v;
            apply_wave_type(x);
            break;
        case WAVE_POLARITY_PARAM:
            x->wave_polarity_param = v;
            apply_polarity(x);
            break;
        case PULSE_WIDTH_PARAM:
            x->pulse_width_param = clamp_int(v, 0, 127);
            apply_pulse_width(x);
            break;
        case RESTART_PARAM:
            // A restart needs a 1 after a 0; repeated ones are ignored while the latch is set.
            // Other values change nothing.
            if (v == 1 && x->reset_latch == 0)
            {
                x->reset_request = 1;
                x->reset_latch = 1;
            }
            else if (v == 0)
                x->reset_latch = 0;
            break;
        case ALT_TEMPO_PARAM:
        case PHASE_PARAM:
        case ENV_DELAY_PARAM:
        case ENV_FADE_PARAM:
        {
            // The casts give the branches one common type, as the phase parameter is a different
            // template instance from the other three.
            Parameter *p = message->id == ALT_TEMPO_PARAM   ? (Parameter *)&x->alt_tempo
                           : message->id == PHASE_PARAM     ? (Parameter *)&x->phase_parameter
                           : message->id == ENV_DELAY_PARAM ? (Parameter *)&x->env_delay
                                                            : (Parameter *)&x->env_fade;
            if (plain)
                p->setValue(f);
            else
                p->setMidiValueFloat(f);
            pm_sync_lfo_apply(x, message->id);
            break;
        }
        case RESET_ON_GATE_PARAM:
            // A plain value carries no integer: its float decides, or it could only switch off.
            x->do_reset_on_gate = (plain ? f > 0.0f : v > 0) ? 1 : 0;
            // Runs after the flag is stored, because the apply step reads the new setting to
            // decide whether once mode must go.
            pm_sync_lfo_apply(x, RESET_ON_GATE_PARAM);
            break;
        case ONCE_PARAM:
            x->once.updateMidiValue(v > 0 ? 1 : 0);
            pm_sync_lfo_apply(x, ONCE_PARAM);
            break;
        case RATE_MOD_PARAM:
            x->rate_mod.updateMidiValue(v);
            break;
        case RATE_MOD_INV_PARAM:
            x->rate_mod_inv.updateMidiValue(v);
            break;
        case AMP_MOD_PARAM:
            x->amp_mod.updateMidiValue(v);
            break;
        case AMP_MOD_INV_PARAM:
            x->amp_mod_inv.updateMidiValue(v);
            break;
        case ON_OFF_PARAM:
            x->on_off.updateMidiValue(v);
            break;
        default:
            break;
    }
    return 0;
}

// The parameter objects behind ids 11, 12, 14, 15, 17 to 21 and 65535; null for the others.
static const Parameter *parameter_object(const t_pm_sync_lfo *x, int id)
{
    switch (id)
    {
        case ALT_TEMPO_PARAM:
            return &x->alt_tempo;
        case PHASE_PARAM:
            return &x->phase_parameter;
        case ENV_DELAY_PARAM:
            return &x->env_delay;
        case ENV_FADE_PARAM:
            return &x->env_fade;
        case ONCE_PARAM:
            return &x->once;
        case RATE_MOD_PARAM:
            return &x->rate_mod;
        case RATE_MOD_INV_PARAM:
            return &x->rate_mod_inv;
        case AMP_MOD_PARAM:
            return &x->amp_mod;
        case AMP_MOD_INV_PARAM:
            return &x->amp_mod_inv;
        case ON_OFF_PARAM:
            return &x->on_off;
        default:
            return nullptr;
    }
}

// Answers 0 when the id has a value and 1 when it has none, such as the restart trigger.
static int pm_sync_lfo_get_parameter(t_module *m, int id, t_message *out)
{
    const t_pm_sync_lfo *x = (const t_pm_sync_lfo *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    // Indexed by id minus 2, so the order must follow the parameter ids from clock source to pulse
    // width without a gap.
    const int32_t *stored[] = {
        &x->clock_source_param, &x->tempo_coarse_param,  &x->tempo_fine_param, &x->steps_param,
        &x->wave_type_param,    &x->wave_polarity_param, &x->pulse_width_param};
    if (id >= CLOCK_SOURCE_PARAM && id <= PULSE_WIDTH_PARAM)
        out->value.i = *stored[id - CLOCK_SOURCE_PARAM] - (id == TEMPO_COARSE_PARAM ? 1 : 0);
    else if (id == RESET_ON_GATE_PARAM)
        out->value.i = x->do_reset_on_gate;
    else if (const Parameter *p = parameter_object(x, id))
        out->value.i = p->getMidiValue();
    else
        return 1;
    return 0;
}

// Labels of 21 characters.
static const char *const LABEL_CLOCK_SOURCE = "clock_source_param   ";
static const char *const LABEL_TEMPO_COARSE = "tempo_coarse_param   ";
static const char *const LABEL_TEMPO_FINE = "tempo_fine_param     ";
static const char *const LABEL_STEPS = "steps_param          ";
static const char *const LABEL_WAVE_TYPE = "wave_type_param      ";
static const char *const LABEL_POLARITY = "wave_polarity_param  ";
static const char *const LABEL_PULSE_WIDTH = "pulse_width_param    ";
static const char *const LABEL_RESET_ON_GATE = "do_reset_on_gate     ";

static void write_value_text(std::ostream &out, const char *indent, const Parameter &p)
{
    out << indent << p.getName() << "   " << p.getValueString() << '\n';
}

// alt_tempo isn't written, because loading derives it again from the whole and tenth parts. The
// whole BPM is saved as stored, without the offset of 1 used in messages.
static int pm_sync_lfo_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_pm_sync_lfo *x = (const t_pm_sync_lfo *)m;
    state_write_int(out, indent, LABEL_CLOCK_SOURCE, x->clock_source_param);
    state_write_int(out, indent, LABEL_TEMPO_COARSE, x->tempo_coarse_param);
    state_write_int(out, indent, LABEL_TEMPO_FINE, x->tempo_fine_param);
    state_write_int(out, indent, LABEL_STEPS, x->steps_param);
    state_write_int(out, indent, LABEL_WAVE_TYPE, x->wave_type_param);
    state_write_int(out, indent, LABEL_POLARITY, x->wave_polarity_param);
    state_write_int(out, indent, LABEL_PULSE_WIDTH, x->pulse_width_param);
    write_value_text(out, indent, x->phase_parameter);
    write_value_text(out, indent, x->env_delay);
    write_value_text(out, indent, x->env_fade);
    state_write_int(out, indent, LABEL_RESET_ON_GATE, x->do_reset_on_gate);
    write_value_text(out, indent, x->on_off);
    write_value_text(out, indent, x->once);
    write_value_text(out, indent, x->rate_mod);
    write_value_text(out, indent, x->rate_mod_inv);
    write_value_text(out, indent, x->amp_mod);
    write_value_text(out, indent, x->amp_mod_inv);
    out.flush();
    return 0;
}

// The labels are padded with spaces while a name read back has none. The space after the match
// rules out mere prefixes: "steps" fails because "_" follows it in the label.
static bool label_is(const char *label, const char *name)
{
    const size_t length = strlen(name);
    return strncmp(label, name, length) == 0 && label[length] == ' ';
}

// Reads name and value pairs in whatever order they come, skipping unknown names; parameters that
// are missing keep their present value. Derived state is rebuilt once at the end, so the order of
// the pairs doesn't matter.
static int pm_sync_lfo_load_state(t_module *m, std::istream &in)
{
    t_pm_sync_lfo *x = (t_pm_sync_lfo *)m;
    int32_t *const integers[] = {
        &x->clock_source_param, &x->tempo_coarse_param,  &x->tempo_fine_param, &x->steps_param,
        &x->wave_type_param,    &x->wave_polarity_param, &x->pulse_width_param};
    // Runs parallel to the integers array: entry i names the field that entry i points to.
    const char *const labels[] = {LABEL_CLOCK_SOURCE, LABEL_TEMPO_COARSE, LABEL_TEMPO_FINE,
                                  LABEL_STEPS,        LABEL_WAVE_TYPE,    LABEL_POLARITY,
                                  LABEL_PULSE_WIDTH};
    Parameter *const texts[] = {&x->phase_parameter, &x->env_delay, &x->env_fade,
                                &x->on_off,          &x->once,      &x->rate_mod,
                                &x->rate_mod_inv,    &x->amp_mod,   &x->amp_mod_inv};
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        bool known = false;
        for (size_t i = 0; i < sizeof labels / sizeof labels[0] && !known; ++i)
            if (label_is(labels[i], name))
            {
                int v = 0;
                state_value_int(value, &v); // a malformed number reads as 0
                *integers[i] = v;
                known = true;
            }
        for (Parameter *p : texts)
            if (!known && strcmp(p->getName(), name) == 0)
            {
                p->setValueString(value);
                known = true;
            }
        if (!known && label_is(LABEL_RESET_ON_GATE, name) && !x->reset_fixed)
        {
            int v = 0;
            state_value_int(value, &v);
            x->do_reset_on_gate = v > 0 ? 1 : 0;
        }
    }
    // apply_pulse_width doesn't limit its input, unlike the tempo and steps functions, so a loaded
    // number is clamped here.
    x->pulse_width_param = clamp_int(x->pulse_width_param, 0, 127);
    pm_sync_lfo_update(x);
    if (m->saved)
    {
        static const int reported[] = {ON_OFF_PARAM,        CLOCK_SOURCE_PARAM,  ALT_TEMPO_PARAM,
                                       TEMPO_COARSE_PARAM,  TEMPO_FINE_PARAM,    STEPS_PARAM,
                                       WAVE_TYPE_PARAM,     WAVE_POLARITY_PARAM, PULSE_WIDTH_PARAM,
                                       PHASE_PARAM,         ENV_DELAY_PARAM,     ENV_FADE_PARAM,
                                       RESET_ON_GATE_PARAM, ONCE_PARAM,          RATE_MOD_PARAM,
                                       RATE_MOD_INV_PARAM,  AMP_MOD_PARAM,       AMP_MOD_INV_PARAM};
        // Comes after the update, so the listener gets the clamped and reconciled values rather
        // than the raw ones from the stream.
        for (int id : reported)
            report(x, id);
    }
    return 0;
}

static int pm_sync_lfo_handle_message(t_module *m, int kind, ...)
{
    t_pm_sync_lfo *x = (t_pm_sync_lfo *)m;
    // Needs a linked master, as the clock state is copied from its snapshot. Both flags are set
    // because sample_start looks at the sync request inside its restart branch.
    if (kind == 13 && x->master != nullptr)
    {
        x->master_sync_request = 1;
        x->reset_request = 1;
    }
    return 0;
}

// Recomputes the clock half period but leaves the envelope lengths at the old rate until
// pm_sync_lfo_reset runs, so a reset belongs after a rate change.
static void pm_sync_lfo_set_sample_rate(t_module *m, int rate)
{
    t_pm_sync_lfo *x = (t_pm_sync_lfo *)m;
    x->sample_rate = (float)rate;
    x->clock_half_period = (float)rate * 30.0f / (240.0f * x->tempo);
}

// The envelope is opened before pm_sync_lfo_update runs, so apply_delay and apply_fade find
// nothing in progress to rescale. The phase isn't set back here, apart from an offset change or a
// requested voice restart.
static void pm_sync_lfo_reset(t_module *m)
{
    t_pm_sync_lfo *x = (t_pm_sync_lfo *)m;
    x->delay_minimum = x->creation_delay_minimum;
    x->fade_minimum = x->creation_fade_minimum;
    x->gate_read = nullptr;
    x->envelope_rate = x->sample_rate;
    x->block_length = 0;
    x->envelope_state = ENVELOPE_OPEN;
    x->fade_time = x->env_fade.getValue();
    x->fade_remaining = 0;
    x->last_gate = 0;
    x->delay_remaining = 0;
    x->delay_length = parameter_math::truncToInt(x->sample_rate * x->env_delay.getValue());
    x->fade_gain = x->fade_target = 1.0f;
    x->samples_since_pulse = 0;
    x->pulse_count = 0;
    x->random_current = x->random_next;
    x->random_glide_length = 0;
    x->clock_counter = 0.0f;
    x->clock_level = 0.0f;
    x->clock_latch = 0;
    x->gate_latch = 0;
    pm_sync_lfo_update(x);
}

// The objects were built with placement new inside a calloc block, so their destructors must be
// called by hand, one for each construction in build_pm_sync_lfo. The memory itself isn't released
// here.
static void pm_sync_lfo_destroy(t_module *m)
{
    t_pm_sync_lfo *x = (t_pm_sync_lfo *)m;
    x->alt_tempo.~t_exp_param();
    x->env_delay.~t_exp_param();
    x->env_fade.~t_exp_param();
    x->phase_parameter.~Parameter_T();
    x->on_off.~t_int_param();
    x->once.~t_int_param();
    x->rate_mod.~Parameter_T();
    x->rate_mod_inv.~t_int_param();
    x->amp_mod.~Parameter_T();
    x->amp_mod_inv.~t_int_param();
}

static t_module *build_pm_sync_lfo(const char *text, float delay_minimum, float fade_minimum,
                                   int follow_master)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // The text must supply sample rate, buffer size and name. 63 characters leave room for the
    // terminator, and the negated comparison rejects NaN along with 0 and negative rates. This
    // happens before the allocation, so a refusal leaves nothing to free.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f))
        return nullptr;
    t_pm_sync_lfo *x = (t_pm_sync_lfo *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    new (&x->alt_tempo) t_exp_param();
    new (&x->env_delay) t_exp_param();
    new (&x->env_fade) t_exp_param();
    new (&x->phase_parameter) Parameter_T<LinearDriver, ParameterFloatValue>();
    new (&x->on_off) t_int_param();
    new (&x->once) t_int_param();
    new (&x->rate_mod) Parameter_T<CubeDriver, ParameterFloatValue>();
    new (&x->rate_mod_inv) t_int_param();
    new (&x->amp_mod) Parameter_T<LinearDriver, ParameterFloatValue>();
    new (&x->amp_mod_inv) t_int_param();
    t_module *m = &x->module;
    module_init(m, 4, 1);
    m->destroy = pm_sync_lfo_destroy;
    m->set_parameter = pm_sync_lfo_set_parameter;
    m->get_parameter = pm_sync_lfo_get_parameter;
    m->handle_message = pm_sync_lfo_handle_message;
    m->save_state = pm_sync_lfo_save_state;
    m->load_state = pm_sync_lfo_load_state;
    m->set_sample_rate = pm_sync_lfo_set_sample_rate;
    m->reset = pm_sync_lfo_reset;
    module_set_names(m, "pm_sync_lfo", name);

    x->sample_rate = sample_rate;
    x->creation_delay_minimum = x->delay_minimum = delay_minimum;
    x->creation_fade_minimum = x->fade_minimum = fade_minimum;
    x->follow_master = (uint8_t)(follow_master != 0);
    x->tempo_coarse_param = 120;
    x->tempo_fine_param = 0;
    x->steps_param = 14;
    x->pulse_width_param = 64;
    x->polarity = 1.0f;
    // The parameters must be initialised before pm_sync_lfo_update, which reads them and writes
    // the tempo into alt_tempo.
    x->alt_tempo.init(ALT_TEMPO_PARAM, 3.0f, 1000.0f, 120.0f, "alt_tempo", 13);
    // Delay and fade default to their minimum, and the tests ask for more than the minimum, so a
    // new LFO has neither.
    x->env_delay.init(ENV_DELAY_PARAM, delay_minimum, 5.0f, delay_minimum, "env_delay", 15);
    x->env_fade.init(ENV_FADE_PARAM, fade_minimum, 5.0f, fade_minimum, "env_fade", 15);
    x->phase_parameter.init(PHASE_PARAM, 0.0f, 1.0f, 0.0f, "phase", 0);
    x->rate_mod.init(RATE_MOD_PARAM, 0.0f, 8.0f, 0.0f, "rate_mod", 0);
    x->rate_mod_inv.init(RATE_MOD_INV_PARAM, 0.0f, 1.0f, 0.0f, "rate_mod_inv", 0);
    x->amp_mod.init(AMP_MOD_PARAM, 0.0f, 2.0f, 0.0f, "amp_mod", 0);
    x->amp_mod_inv.init(AMP_MOD_INV_PARAM, 0.0f, 1.0f, 0.0f, "amp_mod_inv", 0);
    x->on_off.init(ON_OFF_PARAM, 0.0f, 1.0f, 1.0f, "on_off", 9);
    x->once.init(ONCE_PARAM, 0.0f, 1.0f, 0.0f, "once", 0);
    // Setting last_phase as well makes the following update see no change, so no random share is
    // drawn at creation.
    x->phase = x->phase_offset = x->last_phase = x->phase_parameter.getValue();
    x->envelope_rate = sample_rate;
    x->fade_gain = x->fade_target = 1.0f;
    x->delay_length = parameter_math::truncToInt(sample_rate * x->env_delay.getValue());
    x->fade_time = x->env_fade.getValue();
    x->rate_factor = x->amp_factor = 1.0f;
    pm_sync_lfo_update(x);
    module_add_parameter(m, &x->alt_tempo, 0);
    module_add_parameter(m, &x->env_delay, 0);
    module_add_parameter(m, &x->env_fade, 0);
    module_add_parameter(m, &x->phase_parameter, 0);
    module_add_parameter(m, &x->on_off, 0);
    module_add_parameter(m, &x->once, 0);
    return m;
}

// The minimum times are 2 to the power -14 seconds, about 3 samples at 48000 Hz; a delay or fade
// no longer than that counts as none. The final 0 leaves the master link off.
t_module *create_pm_sync_lfo(const char *text)
{
    return build_pm_sync_lfo(text, 6.1035156e-5f, 6.1035156e-5f, 0);
}
