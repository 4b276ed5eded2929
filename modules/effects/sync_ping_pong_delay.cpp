// Sync ping-pong delay: the left line takes the left input and the right line's echo, the right
// line the right input and the left line's echo, each through a one-pole low-pass. The length is
// a free time ("delay", seconds) or a tempo division of a unit measured as 60 rising clock edges.
//   inputs: 1 clock, 2 left, 3 right; outputs: 1 left, 2 right
#include "modules/effects/sync_ping_pong_delay.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/smooth_var.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/dsp/written_pages.h"
#include "modules/effects/creators.h"
#include "parameters/DirectParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"
#include "platform/zeroed_reservation.h"

#include <istream>
#include <limits.h>
#include <math.h>
#include <ostream>
#include <stdlib.h>
#include <string.h>

// Runs a stereo delay over two ring buffers of equal power-of-two length that share one write
// index, one delay length and one set of page marks. Parameter messages, loaded state and the
// clock input all meet in target_delay; the glide step moves current_delay towards it, and the
// read index follows from that. The block form adds balance, low-pass, cross feedback and mix,
// while the per-sample form plays the bare lines; both keep their clock counts in the same fields.
// A setting that changes the length also empties the lines and the low-pass state, so no old echo
// is replayed at the new distance.
enum
{
    STEPS_PARAM = 1,
    IN_RANGE_REPORT = 2,
    PAN_PARAM = 3,
    CUTOFF_PARAM = 4,
    DELAY_PARAM = 5,
    FEEDBACK_PARAM = 6,
    MIX_PARAM = 7,
    SYNC_PARAM = 8,
    DRY_PARAM = 9,
    WET_PARAM = 10,
    PAN_MODULATOR = 2746,
    CUTOFF_MODULATOR = 2747,
    FEEDBACK_MODULATOR = 2749,
    DRY_MODULATOR = 2752,
    WET_MODULATOR = 2753,
    ON_PARAM = 65535
};

#define PING_PONG_MAX_SECONDS    40.0f
#define PING_PONG_EDGES_PER_UNIT 60
#define PING_PONG_TICK_EDGES     60 // the per-sample form measures once the count passes this
#define PING_PONG_PAN_RAMP       100
#define PING_PONG_CENTRE_GAIN    0.8525207f // the pan law at the centre, P(0.125)
// 127 / 128, the most a feedback message can set; below 1, so the echoes die away even with the
// low-pass fully open.
#define PING_PONG_MAX_FEEDBACK   0.9921875f
#define PING_PONG_MIN_CUTOFF     16.0f    // what message id 4 reaches: 2^(4 + 0 / 13)
#define PING_PONG_STATE_RATE     44100.0f // state text counts long delays in samples at this rate

typedef Parameter_T<SquareDriver, ParameterFloatValue> t_square_parameter;

typedef struct t_sync_ping_pong_delay
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t sync_index; // tempo division; 0 or below: free time
    float *left_line;
    float *right_line;
    uint8_t owns_lines;
    float maximum_delay; // samples
    int32_t line_length;
    // line_length - 1. Index arithmetic is wrapped with this mask instead of a modulo, which is
    // why the length must be a power of two.
    int32_t line_mask;
    int32_t read_index;
    int32_t write_index;
    float cutoff; // Hz
    float feedback;
    // Decides which length counts. It is separate from sync_index, which keeps its division while
    // sync is switched off.
    uint8_t synced;
    float division_length;      // table value of the division in use
    int32_t samples_since_edge; // per-sample form
    // Block form: samples since the last measurement. Per-sample form: the sum of the edge
    // intervals since then.
    int32_t measure_counter;
    int32_t edge_count;
    int32_t clock_gate;
    int32_t in_range; // per-sample form: the last measured length was below the maximum
    t_square_parameter dry;
    t_square_parameter wet;
    t_square_parameter delay; // seconds
    DirectParameter dry_modulator;
    DirectParameter wet_modulator;
    DirectParameter pan_modulator;
    DirectParameter cutoff_modulator; // octaves
    DirectParameter feedback_modulator;
    // May hold a fraction while gliding; the read index truncates it and the interpolation uses
    // the rest.
    float current_delay; // samples
    float target_delay;
    float glide_coefficient_minus_1;
    float glide_coefficient;
    int32_t glide_count;
    uint8_t first_measurement; // the next measured length is taken without a glide
    // Share of the new input in the low-pass, above 0 and at most 1; 1 lets the signal through
    // unfiltered.
    float lowpass_w;
    float lowpass_w_minus_1;
    float lowpass_left;
    float lowpass_right;
    float angle; // input balance, 0 to 1
    t_smooth_var left_gain;
    t_smooth_var right_gain;
    t_smooth_var dry_gain;
    t_smooth_var wet_gain;
    // Samples in 60 clock edges as last measured by the block form; half a second's worth until
    // then.
    int32_t samples_per_unit;
    uint8_t bypass;
    t_written_pages own_pages; // the marks of lines of the module's own
    t_written_pages *written;  // pages of the lines that may hold signal since last emptied
} t_sync_ping_pong_delay;

// NaN-safe: a NaN takes the lower end.
static inline float ping_pong_clamp(float v, float lo, float hi)
{
    return v > hi ? hi : (v >= lo ? v : lo);
}

static void ping_pong_post(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

// Both lines take the same writes, so one set of marks serves the pair.
static void ping_pong_empty_dirty_lines(t_sync_ping_pong_delay *x)
{
    float *const lines[] = {x->left_line, x->right_line};
    written_pages_clear(x->written, lines, 2);
}

// The low-pass state is signal too: left standing, it would leak the old sound into lines that
// were just emptied.
static void ping_pong_zero_lowpass(t_sync_ping_pong_delay *x)
{
    x->lowpass_left = 0.0f;
    x->lowpass_right = 0.0f;
}

// The coefficient is 2 pi / samples, so a long glide covers all but about e^-6.28, or 0.2 %, of
// the distance before the count runs out. The count must be above 0, since it is the divisor.
static void ping_pong_start_glide(t_sync_ping_pong_delay *x, int samples)
{
    x->glide_count = samples;
    x->glide_coefficient = 6.2831855f / (float)samples;
    x->glide_coefficient_minus_1 = x->glide_coefficient - 1.0f;
}

// The read position for a delay in samples; saturating, so any length stays inside the lines.
static int32_t ping_pong_read_index(const t_sync_ping_pong_delay *x, float delay)
{
    // The mask also wraps a negative difference: with a line of 1048576, write index 5 and delay
    // 10 give -5, which becomes 1048571.
    return (x->write_index - (parameter_math::truncToInt(delay) & x->line_mask)) & x->line_mask;
}

static float ping_pong_free_delay(const t_sync_ping_pong_delay *x)
{
    return x->delay.value.value * x->sample_rate;
}

// Target from the division or the free time, reached by a one-sample glide, held to the maximum.
static void ping_pong_retarget(t_sync_ping_pong_delay *x)
{
    // Truncated to whole samples, so a settled delay needs no interpolation. At 44100 Hz a free
    // time of 0.5 s gives 22050; a synced division of length 1 over a unit of 22050 samples gives
    // the same. The callers must have settled synced and division_length before this.
    x->target_delay = x->synced != 0 ? truncf(x->division_length * (float)x->samples_per_unit)
                                     : truncf(ping_pong_free_delay(x));
    ping_pong_start_glide(x, 1);
    // Divisions multiply the unit freely, so a slow clock can ask for more than the maximum; the
    // length is cut here rather than wrapped by the mask to an unrelated short delay.
    if (x->target_delay > x->maximum_delay)
        x->target_delay = x->maximum_delay;
}

// Changes to the free time at once, without a glide, which is possible because the lines and the
// low-pass are emptied first.
static void ping_pong_unsync(t_sync_ping_pong_delay *x)
{
    ping_pong_empty_dirty_lines(x);
    ping_pong_zero_lowpass(x);
    x->current_delay = x->target_delay = ping_pong_free_delay(x);
    x->glide_count = 0;
    ping_pong_post(&x->module, DELAY_PARAM);
    x->synced = 0;
    x->read_index = ping_pong_read_index(x, x->current_delay);
}

// Applies sync_index, which the caller has already stored. A positive index turns sync on, even if
// it was off; 0 or below turns it off. Either way the lines end up empty, so calling this for an
// unchanged setting would cut off the echoes.
static void ping_pong_update_delay(t_sync_ping_pong_delay *x)
{
    if (x->sync_index > 0)
    {
        // Held to the last table entry before the lookup: with 25 divisions, an index of 30
        // becomes 24. The stored index changes too, so a query reports the division really in use.
        if (x->sync_index > TEMPO_DIVISION_COUNT - 1)
            x->sync_index = TEMPO_DIVISION_COUNT - 1;
        x->synced = 1;
        x->division_length = tempo_division_beats()[x->sync_index];
        ping_pong_empty_dirty_lines(x);
    }
    else if (x->synced != 0)
        ping_pong_unsync(x);
    ping_pong_empty_dirty_lines(x);
    ping_pong_zero_lowpass(x);
    ping_pong_retarget(x);
}

// Reset, and switching on from bypass.
static void ping_pong_restart(t_sync_ping_pong_delay *x)
{
    // Lent lines share the lender's flag: any delay that played in them since marked them.
    ping_pong_empty_dirty_lines(x);
    ping_pong_zero_lowpass(x);
    // The free time serves until the next measurement even when synced; first_measurement then
    // lets the measured length in without a glide.
    x->current_delay = x->target_delay = ping_pong_free_delay(x);
    x->glide_count = 0;
    x->first_measurement = 1;
    // The gains jump to their targets, so playing starts at the set mix instead of finishing a
    // ramp left from before.
    x->dry_gain.snapToTarget();
    x->wet_gain.snapToTarget();
}

// The cubic pan law: 0 at 0, 0.8525207 at 0.125, 0.974 at 0.25.
static inline float ping_pong_pan_law(float p)
{
    return 10.392633f * p - 31.177902f * p * p + 20.785267f * p * p * p;
}

static void ping_pong_update_input_gains(t_sync_ping_pong_delay *x)
{
    // The angle and its modulator are limited as a sum, so a loaded angle outside 0 to 1 does no
    // harm here. Angle 1 gives p = 0.25: 0.974 on the left input and 0 on the right; angle 0.5
    // gives 0.8525207 on both.
    const float p = ping_pong_clamp(x->angle + x->pan_modulator.value, 0.0f, 1.0f) * 0.25f;
    x->left_gain.rampTo(ping_pong_pan_law(p));
    x->right_gain.rampTo(ping_pong_pan_law(0.25f - p));
}

// Must run after a change of the cutoff or its modulator, since the audio loop uses the stored
// weights. With a cutoff of 4000 Hz, one octave of modulation and a rate of 44100 Hz, w is about
// 1.14 and is held to 1; without modulation it is about 0.57.
static void ping_pong_update_lowpass(t_sync_ping_pong_delay *x)
{
    const float w = 6.2831855f * x->cutoff * fast_exp2(x->cutoff_modulator.value) / x->sample_rate;
    // Above 1 the weight of the previous output, 1 - w, would turn negative and from 2 on the
    // filter would no longer settle, so the filter is simply opened.
    if (w > 1.0f)
    {
        x->lowpass_w = 1.0f;
        x->lowpass_w_minus_1 = 0.0f;
    }
    else
    {
        x->lowpass_w = w;
        x->lowpass_w_minus_1 = w - 1.0f;
    }
}

// A measured length u, held to the maximum: the first is taken at once, later ones glide in one
// second.
static void ping_pong_take_measurement(t_sync_ping_pong_delay *x, float u)
{
    // There is no earlier measured length to glide from, so a glide would only sweep the pitch
    // from a provisional delay.
    if (x->first_measurement != 0)
    {
        x->target_delay = u;
        x->glide_count = 0;
        x->first_measurement = 0;
        return;
    }
    const int second = parameter_math::truncToInt(x->sample_rate);
    x->target_delay = u;
    // A rate below 1 truncates to 0 samples, which must not reach the division in the glide
    // set-up.
    if (second > 0)
        ping_pong_start_glide(x, second);
}

static inline int32_t ping_pong_saturating_add(int32_t a, int32_t b)
{
    return a > INT_MAX - b ? INT_MAX : a + b;
}

// Block form: the counter spans the samples of 60 rising edges.
static inline void ping_pong_measure_block(t_sync_ping_pong_delay *x, float clock)
{
    // Counted before the edge test, so the sample of the 60th edge belongs to the unit it closes.
    // Edges 368 samples apart give 60 * 368 = 22080 samples per unit.
    x->measure_counter = ping_pong_saturating_add(x->measure_counter, 1);
    if (clock >= 0.1f)
    {
        // The gate stays set while the clock is high, so a long pulse counts as one edge; it has
        // to fall below 0.1 before the next one counts.
        if (x->clock_gate != 0)
            return;
        x->clock_gate = 1;
        if (++x->edge_count < PING_PONG_EDGES_PER_UNIT)
            return;
        x->samples_per_unit = x->measure_counter;
        x->edge_count = 0;
        x->measure_counter = 0;
        // The unit has been stored even in free time, so switching sync on later can use the
        // current tempo without waiting for another 60 edges.
        if (x->synced == 0)
            return;
        float u = truncf(x->division_length * (float)x->samples_per_unit);
        // Written as a negation so that a value that is no number also ends up at the maximum.
        if (!(u < x->maximum_delay))
            u = x->maximum_delay;
        ping_pong_take_measurement(x, u);
    }
    else
        x->clock_gate = 0;
}

// Per-sample form: sums the edge intervals and measures at the 62nd edge, synced or not.
static inline void ping_pong_measure_tick(t_sync_ping_pong_delay *x, float clock)
{
    x->samples_since_edge = ping_pong_saturating_add(x->samples_since_edge, 1);
    if (clock < 0.1f)
    {
        x->clock_gate = 0;
        return;
    }
    if (x->clock_gate != 0)
        return;
    x->clock_gate = 1;
    // Adds the whole interval that this edge closes. The first sum after creation begins at the
    // first sample, not at an edge.
    x->measure_counter = ping_pong_saturating_add(x->measure_counter, x->samples_since_edge);
    x->samples_since_edge = 0;
    // The count passes 60 on the 61st edge, so that one is still only counted and the next one
    // measures.
    if (x->edge_count <= PING_PONG_TICK_EDGES)
    {
        ++x->edge_count;
        return;
    }
    float u = truncf((float)x->measure_counter * x->division_length);
    // Noted before the length is cut to the maximum, because afterwards a length that was too long
    // could not be told from one that fits.
    x->in_range = u < x->maximum_delay ? 1 : 0;
    if (x->in_range == 0)
        u = x->maximum_delay;
    ping_pong_take_measurement(x, u);
    x->edge_count = 0;
    x->measure_counter = 0;
}

// One glide step; answers whether the delay was gliding, so the reads interpolate.
static inline bool ping_pong_glide_step(t_sync_ping_pong_delay *x)
{
    if (x->glide_count <= 0)
    {
        // Once the count has run out the target is taken exactly, which closes the small remainder
        // a glide leaves: from 22050 to 11025 samples about 20 are still missing after one second.
        x->current_delay = x->target_delay;
        return false;
    }
    --x->glide_count;
    // The same as current + c * (target - current), where c is the coefficient. At 44100 Hz a
    // one-second glide has c = 0.0001425, so a distance of 11025 samples shrinks by about 1.57 in
    // the first step and by less in later ones.
    x->current_delay =
        x->glide_coefficient * x->target_delay - x->glide_coefficient_minus_1 * x->current_delay;
    return true;
}

// Quadratic interpolation over the line values at the read index and the two before it.
static inline float ping_pong_interpolate(const float *line, int32_t r, int32_t mask, float f)
{
    // The three weights add up to 1 for every f, so a steady signal keeps its level: they are
    // 0.375, 0.75 and -0.125 at f = 0, and at f = 0.5 the middle value stands alone. The masks
    // carry r - 1 and r - 2 around the start of the line.
    const float p0 = line[r];
    const float p1 = line[(r - 1) & mask];
    const float p2 = line[(r - 2) & mask];
    return p0 * (f - 0.5f) * (f - 1.5f) * 0.5f - p1 * (f + 0.5f) * (f - 1.5f) +
           p2 * (f + 0.5f) * (f - 0.5f) * 0.5f;
}

static void sync_ping_pong_delay_process(t_module *m, int n)
{
    t_sync_ping_pong_delay *x = (t_sync_ping_pong_delay *)m;
    const float *clock = module_input(m, 1);
    const float *in_left = module_input(m, 2);
    const float *in_right = module_input(m, 3);
    float *out_left = module_output(m, 1);
    float *out_right = module_output(m, 2);
    // While bypassed the lines are not written and the clock is not counted. Stale echoes do not
    // return, because switching on again empties the lines first.
    if (x->bypass != 0)
    {
        for (int i = 0; i < n; ++i)
        {
            out_left[i] = in_left[i];
            out_right[i] = in_right[i];
        }
        return;
    }
    // Setting and modulator are limited as a sum and set as the target once per block; the steps
    // at the end of the loop spread the change over samples, so it does not click.
    x->dry_gain.rampTo(ping_pong_clamp(x->dry.value.value + x->dry_modulator.value, 0.0f, 2.0f));
    x->wet_gain.rampTo(ping_pong_clamp(x->wet.value.value + x->wet_modulator.value, 0.0f, 2.0f));
    // Limited here, where it is used: neither a loaded feedback nor the modulator is held below 1
    // before this point, and a loop gain of 1 or more would let the echoes grow.
    const float fb =
        ping_pong_clamp(x->feedback + x->feedback_modulator.value, 0.0f, PING_PONG_MAX_FEEDBACK);
    float *left = x->left_line;
    float *right = x->right_line;
    const int32_t mask = x->line_mask;
    const float w = x->lowpass_w, w1 = x->lowpass_w_minus_1;
    // Local copies for the loop. Nothing called in it touches the low-pass fields, so writing them
    // back once at the end is enough.
    float state_left = x->lowpass_left, state_right = x->lowpass_right;
    // Taken before the loop moves the write index; the page marks at the end need the first
    // position written.
    const int32_t first_write = (x->write_index + 1) & mask;
    for (int i = 0; i < n; ++i)
    {
        ping_pong_measure_block(x, clock[i]);
        // A tiny offset that keeps the decaying state out of the denormal range, where float
        // arithmetic can be very slow; far below audibility.
        state_left += 1e-22f;
        state_right += 1e-22f;
        const bool gliding = ping_pong_glide_step(x);
        x->write_index = (x->write_index + 1) & mask;
        const int32_t r = ping_pong_read_index(x, x->current_delay);
        const int32_t wi = x->write_index;
        // Both echoes are read before either line is written. Otherwise, at delay 0, the right
        // line would receive the left line's new sample while the left line received an old one.
        const float from_right = right[r], from_left = left[r];
        // One-pole low-pass, w * input + (1 - w) * previous output, with w1 = w - 1. The filtered
        // sum goes into the line, so an echo gets darker with every crossing.
        state_left = w * (x->left_gain.current * in_left[i] + fb * from_right) - w1 * state_left;
        left[wi] = state_left;
        state_right = w * (x->right_gain.current * in_right[i] + fb * from_left) - w1 * state_right;
        right[wi] = state_right;
        // Read again after the writes, so that a delay of 0 gives the current sample and not one
        // that is a whole line old.
        float delayed_left = left[r], delayed_right = right[r];
        if (gliding)
        {
            const float f = x->current_delay - truncf(x->current_delay);
            delayed_left = ping_pong_interpolate(left, r, mask, f);
            delayed_right = ping_pong_interpolate(right, r, mask, f);
        }
        out_left[i] = x->dry_gain.current * in_left[i] + x->wet_gain.current * delayed_left;
        out_right[i] = x->dry_gain.current * in_right[i] + x->wet_gain.current * delayed_right;
        x->read_index = r;
        x->dry_gain.step();
        x->wet_gain.step();
        x->left_gain.step();
        x->right_gain.step();
    }
    x->lowpass_left = state_left;
    x->lowpass_right = state_right;
    // Marks all n positions from the first write, around the end of the ring if need be. Without
    // the marks a later clear would skip these pages and leave old sound in the lines.
    written_pages_mark_ring(x->written, 0, (size_t)x->line_length, (size_t)first_write, (size_t)n);
}

// One sample of the bare lines: no feedback, low-pass, balance or mix.
static void sync_ping_pong_delay_tick(t_module *m)
{
    t_sync_ping_pong_delay *x = (t_sync_ping_pong_delay *)m;
    ping_pong_measure_tick(x, module_input(m, 1)[0]);
    const bool gliding = ping_pong_glide_step(x);
    const int32_t mask = x->line_mask;
    x->write_index = (x->write_index + 1) & mask;
    const int32_t r = ping_pong_read_index(x, x->current_delay);
    x->read_index = r;
    // Written before the read below, so a delay of 0 returns this very sample.
    x->left_line[x->write_index] = module_input(m, 2)[0];
    x->right_line[x->write_index] = module_input(m, 3)[0];
    float delayed_left = x->left_line[r], delayed_right = x->right_line[r];
    if (gliding)
    {
        const float f = x->current_delay - truncf(x->current_delay);
        delayed_left = ping_pong_interpolate(x->left_line, r, mask, f);
        delayed_right = ping_pong_interpolate(x->right_line, r, mask, f);
    }
    module_output(m, 1)[0] = delayed_left;
    module_output(m, 2)[0] = delayed_right;
    x->left_gain.step();
    x->right_gain.step();
    written_pages_mark(x->written, (size_t)x->write_index, 1);
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, IN_RANGE_REPORT, x->in_range);
}

// Stores a companion's value within its range when it changed.
static void ping_pong_set_modulator(DirectParameter *p, float v)
{
    // Compares with the stored, already limited value: with a range of 2, a repeated 3 never
    // equals the stored 2 and sets the changed flag again.
    if (v == p->value)
        return;
    p->value = ping_pong_clamp(v, p->minimum, p->maximum);
    p->changed = true;
}

// Switches only on a real change, because both directions empty the lines.
static void ping_pong_switch_sync(t_sync_ping_pong_delay *x, int c)
{
    if (x->synced != 0 && c == 0)
        ping_pong_unsync(x);
    else if (x->synced == 0 && c != 0)
    {
        ping_pong_post(&x->module, STEPS_PARAM);
        ping_pong_update_delay(x);
        // Set once more because the update leaves it at 0 when the index is 0 or below. The free
        // time then stays in force until the next measurement, which uses the division last looked
        // up.
        x->synced = 1;
    }
}

static int sync_ping_pong_delay_set_parameter(t_module *m, t_message *message)
{
    t_sync_ping_pong_delay *x = (t_sync_ping_pong_delay *)m;
    int c = 0;
    float d = 0.0f;
    // Both forms of the value are filled in: c serves the stepped settings, d the mix and the
    // modulators, which need fractions.
    if (message->kind == MESSAGE_MIDI_INT)
        d = (float)(c = message->value.i);
    else if (message->kind == MESSAGE_MIDI_FLOAT || message->kind == MESSAGE_VALUE)
    {
        d = message->value.f;
        if (d != d)
            return 0; // no number: it would stay in the setting
        c = parameter_math::truncToInt(d);
    }
    switch (message->id)
    {
        case STEPS_PARAM:
            // A repeated division must not reach the update, which would empty the lines and
            // silence the echoes.
            if (c != x->sync_index)
            {
                x->sync_index = c;
                ping_pong_update_delay(x);
            }
            break;
        case PAN_PARAM:
            // The angle runs against the message: 0 gives angle 1, the left side, and 127 gives
            // angle 0, the right side.
            x->angle = (127.0f - (float)c) / 127.0f;
            ping_pong_update_input_gains(x);
            break;
        case CUTOFF_PARAM:
            // 13 steps to the octave from 16 Hz up: 0 gives 16 Hz, 13 gives 32 Hz and 127 about
            // 13960 Hz.
            x->cutoff = parameter_math::toFloat(pow(2.0, 4.0 + (double)c / 13.0));
            ping_pong_update_lowpass(x);
            break;
        case DELAY_PARAM:
            x->delay.updateMidiValue(c);
            // While synced the new free time is just stored; it takes effect when sync is switched
            // off.
            if (x->synced == 0)
            {
                ping_pong_empty_dirty_lines(x);
                ping_pong_zero_lowpass(x);
                ping_pong_retarget(x);
            }
            break;
        case FEEDBACK_PARAM:
            x->feedback = (float)c / 128.0f;
            break;
        case MIX_PARAM:
            // Sets both gains so that they add up to 1: 127 gives wet 1 and dry 0. A later dry or
            // wet message replaces its own gain alone.
            x->wet.updateValue(d / 127.0f);
            x->dry.updateValue(1.0f - d / 127.0f);
            break;
        case SYNC_PARAM:
            ping_pong_switch_sync(x, c);
            break;
        case DRY_PARAM:
            x->dry.updateMidiValue(c);
            break;
        case WET_PARAM:
            x->wet.updateMidiValue(c);
            break;
        case PAN_MODULATOR:
            // Negated because the angle falls as the balance moves to the right.
            ping_pong_set_modulator(&x->pan_modulator, -ping_pong_clamp(d, -1.0f, 1.0f));
            ping_pong_update_input_gains(x);
            break;
        case CUTOFF_MODULATOR:
            ping_pong_set_modulator(&x->cutoff_modulator, d);
            ping_pong_update_lowpass(x);
            break;
        case FEEDBACK_MODULATOR:
            ping_pong_set_modulator(&x->feedback_modulator, d);
            break;
        case DRY_MODULATOR:
            ping_pong_set_modulator(&x->dry_modulator, d);
            break;
        case WET_MODULATOR:
            ping_pong_set_modulator(&x->wet_modulator, d);
            break;
        case ON_PARAM:
            // Restarts only when going from off to on; a repeated "on" leaves the playing echoes
            // alone.
            if (x->bypass != 0 && c != 0)
                ping_pong_restart(x);
            x->bypass = c == 0;
            break;
        default:
            break;
    }
    return 0;
}

static int sync_ping_pong_delay_get_parameter(t_module *m, int id, t_message *out)
{
    t_sync_ping_pong_delay *x = (t_sync_ping_pong_delay *)m;
    int v = 0;
    switch (id)
    {
        case STEPS_PARAM:
            v = x->sync_index;
            break;
        case PAN_PARAM:
            // Inverts the message formula and rounds to the nearest step: the starting angle 0.5
            // gives 63.5 + 0.5, so 64.
            v = parameter_math::truncToInt((1.0f - x->angle) * 127.0f + 0.5f);
            break;
        case CUTOFF_PARAM:
            v = parameter_math::truncToInt((log2((double)x->cutoff) - 4.0) * 13.0);
            break;
        case DELAY_PARAM:
            v = x->delay.getMidiValue();
            break;
        case FEEDBACK_PARAM:
            // The 0.4 makes up for small float errors before the truncation: 0.33 gives 42.24 +
            // 0.4, so 42.
            v = parameter_math::truncToInt(128.0f * x->feedback + 0.4f);
            break;
        case MIX_PARAM:
        {
            // Both gains at 0 have no ratio: no wet share.
            const float sum = x->dry.value.value + x->wet.value.value;
            // Dry and wet can be set apart from each other, so the mix is their ratio: dry 1 and
            // wet 0.5 give 0.5 / 1.5 * 127, so 42.
            v = sum != 0.0f ? parameter_math::truncToInt(x->wet.value.value / sum * 127.0f) : 0;
            break;
        }
        case SYNC_PARAM:
            v = x->synced;
            break;
        case DRY_PARAM:
            v = x->dry.getMidiValue();
            break;
        case WET_PARAM:
            v = x->wet.getMidiValue();
            break;
        case ON_PARAM:
            v = x->bypass == 0;
            break;
        default:
            return 1;
    }
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    // Answers are held to the message range; a negative division index is therefore reported as 0.
    out->value.i = v < 0 ? 0 : (v > 127 ? 127 : v);
    return 0;
}

static void ping_pong_write_text(std::ostream &out, const char *indent, const char *field,
                                 const std::string &text)
{
    out << indent << field << text << '\n';
}

static int sync_ping_pong_delay_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_sync_ping_pong_delay *x = (t_sync_ping_pong_delay *)m;
    state_write_int(out, indent, "steps_param  ", x->sync_index);
    // Independent of the running rate: 0.5 s is written as 22050 whatever the sample rate is.
    state_write_float(out, indent, "delay        ", x->delay.value.value * PING_PONG_STATE_RATE);
    state_write_float(out, indent, "feedback     ", x->feedback);
    state_write_float(out, indent, "cutoff       ", x->cutoff);
    state_write_float(out, indent, "angle        ", x->angle);
    ping_pong_write_text(out, indent, "dry          ", x->dry.getValueString());
    ping_pong_write_text(out, indent, "wet          ", x->wet.getValueString());
    // Has to come after steps_param: loading a positive division switches sync on, and this later
    // pair restores the real setting.
    state_write_int(out, indent, "sync         ", x->synced);
    state_write_int(out, indent, "bypass       ", x->bypass);
    return 0;
}

// Applies one state pair; answers whether the key was one of the type's.
static bool ping_pong_load_pair(t_sync_ping_pong_delay *x, const char *name, const char *value,
                                bool *bypass_read, bool *sync_read)
{
    int i = 0;
    float f = 0.0f;
    if (strcmp(name, "mix") == 0)
    {
        // An old-style single mix value: the wet gain is read from the text and the dry gain
        // becomes the rest up to 1.
        x->wet.setValueString(value);
        x->dry.updateValue(1.0f - x->wet.value.value);
    }
    else if (strcmp(name, "dry") == 0)
        x->dry.setValueString(value);
    else if (strcmp(name, "wet") == 0)
        x->wet.setValueString(value);
    else if (strcmp(name, "steps_param") == 0 && state_value_int(value, &i))
    {
        x->sync_index = i;
        ping_pong_update_delay(x);
    }
    else if (strcmp(name, "bypass") == 0 && state_value_int(value, &i))
    {
        x->bypass = i > 0;
        *bypass_read = true;
    }
    else if (strcmp(name, "sync") == 0 && state_value_int(value, &i))
    {
        // Only the flag is set here; the loader works out the length again after the last pair.
        x->synced = i > 0;
        *sync_read = true;
    }
    else if (!state_value_float(value, &f))
        return false;
    else if (strcmp(name, "delay") == 0)
    {
        // Up to 5 the number is taken as seconds, above that as samples at 44100 Hz. The two do
        // not collide, since the shortest setting, 0.05 s, is saved as 2205.
        x->delay.updateValue(f <= 5.0f ? f : f / PING_PONG_STATE_RATE);
        ping_pong_empty_dirty_lines(x);
        ping_pong_zero_lowpass(x);
        ping_pong_retarget(x);
    }
    else if (strcmp(name, "feedback") == 0)
        x->feedback = f;
    else if (strcmp(name, "cutoff") == 0)
    {
        // Below what messages reach (a negative one above all) the low-pass would diverge.
        x->cutoff = f > PING_PONG_MIN_CUTOFF ? f : PING_PONG_MIN_CUTOFF;
        ping_pong_update_lowpass(x);
    }
    else if (strcmp(name, "angle") == 0)
    {
        x->angle = f;
        ping_pong_update_input_gains(x);
    }
    else
        return false;
    return true;
}

static int sync_ping_pong_delay_load_state(t_module *m, std::istream &in)
{
    t_sync_ping_pong_delay *x = (t_sync_ping_pong_delay *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    bool known = false, bypass_read = false, sync_read = false;
    // The load call must stay on the left of the "or": the other way round, the first known key
    // would stop the remaining pairs from being applied.
    while (state_read_pair(in, name, value))
        known = ping_pong_load_pair(x, name, value, &bypass_read, &sync_read) || known;
    // Missing keys mean "not bypassed" and "free time", but only if the text held at least one
    // known pair; otherwise the settings stay as they were.
    if (known)
    {
        if (!bypass_read)
            x->bypass = 0;
        if (!sync_read)
            x->synced = 0;
        ping_pong_empty_dirty_lines(x);
        ping_pong_zero_lowpass(x);
        ping_pong_retarget(x);
    }
    // The listener is told about the settings even if no pair was known.
    for (int id : {STEPS_PARAM, PAN_PARAM, CUTOFF_PARAM, DELAY_PARAM, FEEDBACK_PARAM, MIX_PARAM,
                   DRY_PARAM, WET_PARAM, SYNC_PARAM, ON_PARAM})
        ping_pong_post(m, id);
    return 0;
}

static void sync_ping_pong_delay_reset(t_module *m)
{
    ping_pong_restart((t_sync_ping_pong_delay *)m);
}

static void sync_ping_pong_delay_set_sample_rate(t_module *m, int rate)
{
    ((t_sync_ping_pong_delay *)m)->sample_rate = (float)rate;
}

static void sync_ping_pong_delay_destroy(t_module *m)
{
    t_sync_ping_pong_delay *x = (t_sync_ping_pong_delay *)m;
    // Lent lines belong to the lender and outlive this module's use of them. Own lines are freed
    // with the byte size they were reserved with.
    if (x->owns_lines != 0)
    {
        zeroed_reservation_free(x->left_line, (size_t)x->line_length * sizeof(float));
        zeroed_reservation_free(x->right_line, (size_t)x->line_length * sizeof(float));
    }
    written_pages_free(&x->own_pages);
    // Ends the lifetime of the members that the builder constructed by hand; the block comes from
    // calloc, so no destructor runs by itself. Both lists must name the same members.
    destroy_members(&x->dry, &x->wet, &x->delay, &x->dry_modulator, &x->wet_modulator,
                    &x->pan_modulator, &x->cutoff_modulator, &x->feedback_modulator);
}

static void ping_pong_init_modulator(DirectParameter *p, int id, const char *name, float range,
                                     float value)
{
    p->index = id;
    p->name = name;
    p->minimum = -range;
    p->maximum = range;
    p->value = value;
}

static void ping_pong_init_ramp(t_smooth_var *ramp, float value, int32_t length)
{
    // Current and target are equal and no steps remain, so the ramp rests until a new target is
    // set.
    ramp->current = ramp->target = value;
    ramp->increment = 0.0f;
    ramp->remaining = 0;
    ramp->rampLength = length;
}

// Gives the parameters their ids, ranges and starting values and registers them with the module.
// Must come after their construction and before the builder computes the delay, the low-pass or
// the gains from them.
static void ping_pong_init_parameters(t_sync_ping_pong_delay *x)
{
    x->delay.init(DELAY_PARAM, 0.05f, 3.0f, 0.5f, "delay", 14);
    x->dry.init(DRY_PARAM, 0.0f, 2.0f, 1.0f, "dry", 4);
    x->wet.init(WET_PARAM, 0.0f, 2.0f, 0.5f, "wet", 4);
    ping_pong_init_modulator(&x->dry_modulator, DRY_MODULATOR, "dry_auto_modulator", 2.0f, 0.0f);
    ping_pong_init_modulator(&x->wet_modulator, WET_MODULATOR, "wet_auto_modulator", 2.0f, 0.0f);
    ping_pong_init_modulator(&x->pan_modulator, PAN_MODULATOR, "pan_auto_modulator", 1.0f, 0.0f);
    // The cutoff companion starts an octave up.
    ping_pong_init_modulator(&x->cutoff_modulator, CUTOFF_MODULATOR, "cutoff_auto_modulator",
                             1.7e38f, 1.0f);
    ping_pong_init_modulator(&x->feedback_modulator, FEEDBACK_MODULATOR, "feedback_auto_modulator",
                             1.7e38f, 0.0f);
    Parameter *const order[] = {&x->delay,
                                &x->dry,
                                &x->wet,
                                &x->dry_modulator,
                                &x->wet_modulator,
                                &x->pan_modulator,
                                &x->cutoff_modulator,
                                &x->feedback_modulator};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
}

// Chosen so that 40 seconds fit: 48000 Hz needs 1920000 samples and gets 2097152. The longest line
// holds 40 seconds up to about 209700 Hz.
int sync_ping_pong_delay_line_length(float sampleRate)
{
    if (sampleRate <= 24000.0f)
        return 1 << 20;
    if (sampleRate <= 48000.0f)
        return 1 << 21;
    if (sampleRate <= 96000.0f)
        return 1 << 22;
    return 1 << 23;
}

// Builds the module on lines of its own or on lent ones, which must come with the lender's page
// marks. The length must be a power of two for the index mask: 1048576 is accepted, 1000000 is
// not. On a null return the lines still belong to the caller, even if ownsLines is set.
t_module *build_sync_ping_pong_delay(const char *name, float sampleRate, float *leftLine,
                                     float *rightLine, int lineLength, bool ownsLines,
                                     t_written_pages *lentWritten)
{
    // A rate of no number, or not above 0, would make the low-pass diverge.
    if (leftLine == nullptr || rightLine == nullptr || (!ownsLines && lentWritten == nullptr) ||
        lineLength <= 0 || (lineLength & (lineLength - 1)) != 0 || !(sampleRate > 0.0f) ||
        !isfinite(sampleRate))
        return nullptr;
    // The zeroed block also gives the counters, the clock gate and the low-pass state their
    // starting values.
    t_sync_ping_pong_delay *x = (t_sync_ping_pong_delay *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    if (ownsLines && !written_pages_init(&x->own_pages, (size_t)lineLength))
    {
        free(x);
        return nullptr;
    }
    // Must come before any use of these members, as calloc runs no constructors.
    construct_members(&x->dry, &x->wet, &x->delay, &x->dry_modulator, &x->wet_modulator,
                      &x->pan_modulator, &x->cutoff_modulator, &x->feedback_modulator);
    module_init(&x->module, 3, 2);
    x->sample_rate = sampleRate;
    x->module.tick = sync_ping_pong_delay_tick;
    x->module.process = sync_ping_pong_delay_process;
    x->module.set_parameter = sync_ping_pong_delay_set_parameter;
    x->module.get_parameter = sync_ping_pong_delay_get_parameter;
    x->module.save_state = sync_ping_pong_delay_save_state;
    x->module.load_state = sync_ping_pong_delay_load_state;
    x->module.destroy = sync_ping_pong_delay_destroy;
    x->module.set_sample_rate = sync_ping_pong_delay_set_sample_rate;
    x->module.reset = sync_ping_pong_delay_reset;
    x->owns_lines = ownsLines ? 1 : 0;
    module_set_names(&x->module, "sync_ping_pong_delay", name);
    module_set_version(&x->module, 2);
    x->line_length = lineLength;
    x->line_mask = lineLength - 1;
    x->left_line = leftLine;
    x->right_line = rightLine;
    ping_pong_init_parameters(x);
    x->write_index = 0;
    x->maximum_delay = PING_PONG_MAX_SECONDS * sampleRate;
    x->cutoff = 4000.0f;
    x->feedback = 0.33f;
    x->bypass = 0;
    // Must be set before the update at the end, which clears the lines through it.
    x->written = ownsLines ? &x->own_pages : lentWritten;
    x->current_delay = x->target_delay = ping_pong_free_delay(x);
    x->read_index = ping_pong_read_index(x, x->current_delay);
    x->glide_count = 0;
    x->first_measurement = 1;
    ping_pong_update_lowpass(x);
    x->angle = 0.5f;
    // The value of the pan law for the angle 0.5 set above, so the balance starts at rest without
    // a ramp.
    ping_pong_init_ramp(&x->left_gain, PING_PONG_CENTRE_GAIN, PING_PONG_PAN_RAMP);
    ping_pong_init_ramp(&x->right_gain, PING_PONG_CENTRE_GAIN, PING_PONG_PAN_RAMP);
    // 10 ms: 480 samples at 48000 Hz.
    const int32_t gain_ramp = parameter_math::truncToInt(0.01 * (double)sampleRate);
    ping_pong_init_ramp(&x->dry_gain, x->dry.value.value, gain_ramp);
    ping_pong_init_ramp(&x->wet_gain, x->wet.value.value, gain_ramp);
    x->synced = 1;
    x->sync_index = 14;
    x->samples_per_unit = parameter_math::truncToInt(sampleRate) / 2; // 120 BPM
    // Looks up the division and sets the first target from the assumed tempo. With lent lines it
    // also clears what the lender's marks show as written, so no foreign sound is heard.
    ping_pong_update_delay(x);
    return &x->module;
}

t_module *create_sync_ping_pong_delay(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All three fields are required, as in "48000 256 echo". The buffer size is read to reach the
    // name and not used further; the width 63 leaves room for the terminator in name.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f) || !isfinite(sample_rate))
        return nullptr;
    const int length = sync_ping_pong_delay_line_length(sample_rate);
    const size_t bytes = (size_t)length * sizeof(float);
    float *left = (float *)zeroed_reservation_alloc(bytes);
    float *right = (float *)zeroed_reservation_alloc(bytes);
    t_module *m =
        left != nullptr && right != nullptr
            ? build_sync_ping_pong_delay(name, sample_rate, left, right, length, true, nullptr)
            : nullptr;
    // Covers a failed reservation as well as a failed build. After a successful build the module
    // owns both lines and frees them in its destroy function.
    if (m == nullptr)
    {
        zeroed_reservation_free(left, bytes);
        zeroed_reservation_free(right, bytes);
    }
    return m;
}
