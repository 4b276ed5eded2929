// Clock-synchronised chorus, flanger and vibrato: two 8192-sample lines read through four-point
// taps that a sine LFO moves. One LFO cycle spans a number of rising clock edges, counted on an
// internal clock at the module's tempo (240 edges a beat) or on input 1; between edges the phase
// runs at a rate measured from the last edge interval.
//   inputs: 1 clock (high from 0.1 up), 2 left, 3 right; outputs: 1 left, 2 right
//   "mode": 0 stereo flanger with spread, 1 two-voice quadrature chorus, 2 flanger or vibrato
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/sine_polynomial.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/dsp/zeroed_block.h"
#include "modules/effects/creators.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/SmoothParameter_T.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <istream>
#include <limits.h>
#include <math.h>
#include <ostream>
#include <stdlib.h>
#include <string.h>

// Each sample, the clock and the running phase yield an LFO value that sets how far the taps lie
// behind the write position of two ring lines; the taps are then blended with the dry input and,
// outside mode 1, fed back. The write position and both read positions advance together, so the
// distances set by chorus_place_positions last until they are placed again. Tempo and steps are
// turned into clock figures by chorus_update_tempo_value and chorus_apply_steps. The tempo
// parameter and delay must be initialised before those helpers run. chorus_set_mode picks one of
// three process functions made from one template.
enum
{
    CLOCK_SOURCE_PARAM = 1,
    TEMPO_COARSE_PARAM = 2,
    TEMPO_FINE_PARAM = 3,
    STEPS_PARAM = 4,
    ALT_TEMPO_PARAM = 10,
    DELAY_PARAM = 16,
    MIX_PARAM = 17,
    SPREAD_PARAM = 18,
    MODE_PARAM = 19,
    DEPTH_PARAM = 20,
    FEEDBACK_PARAM = 21,
    OUTPUT_COMPENSATION_PARAM = 22
};

#define CHORUS_LINE_SIZE 8192
#define CHORUS_MASK      8191
#define CHORUS_OFF_STEPS 7 // with steps Off a cycle is 6 x this division's beats: 144 edges
// Tempo parts a message can reach: coarse 1 (id 2) to 240 ("alt_tempo"), tenths up to 127.
#define CHORUS_COARSE_MIN 1
#define CHORUS_COARSE_MAX 240
#define CHORUS_FINE_MAX   127

typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_exp_parameter;

typedef struct t_chorus_lfo
{
    float phase; // 0 to 1 over one cycle
    float increment;
    // An edge sets this to 1, counting itself, so it is 0 only before the first sample ever
    // clocked.
    int32_t samples_since_edge;
    int32_t steps_per_cycle; // rising edges per cycle
    // Edges counted so far, the opening one included; once it reaches steps_per_cycle the next
    // edge opens a new cycle.
    int32_t edges_in_cycle;
    float clock_level;
    int32_t clock_gate;    // 1 from a rising edge until the level drops below 0.1
    float toggle_interval; // samples between level changes of the internal clock
    float clock_counter;
} t_chorus_lfo;

typedef struct t_pm_sync_chorus
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t clock_source; // 0 internal, 1 input 1, others hold the clock level
    int32_t tempo_coarse; // BPM
    int32_t tempo_fine;   // tenths of a BPM
    int32_t steps;        // tempo division; 0 or below: Off
    float coarse_value;
    float fine_value;
    float tempo; // BPM
    t_chorus_lfo lfo;
    t_zeroed_block lines; // the left line, then the right, CHORUS_LINE_SIZE floats each, in step
    float *left_line;
    float *right_line;
    // Its differences from the read positions are the base delays in samples.
    int32_t write_position;
    int32_t read_position_1;
    int32_t read_position_2; // the second voice of mode 1
    // Carried across samples and blocks; mode 1 neither uses nor changes the pair.
    float last_left_tap;     // the feedback sources
    float last_right_tap;
    ModulatableParameter<t_exp_parameter> delay; // seconds; its modulator is never registered
    ModulatableParameter<SmoothParameter_T<LinearDriver>> mix;
    ModulatableParameter<SmoothParameter_T<LinearDriver>> spread;
    ModulatableParameter<SmoothParameter_T<ExponentialDriver>> depth; // seconds
    ModulatableParameter<SmoothParameter_T<ExponentialDriver>> feedback;
    int32_t mode;
    int32_t output_compensation;
    t_exp_parameter alt_tempo; // BPM
    uint8_t snap;              // set by reset: the next block lands every ramp first
} t_pm_sync_chorus;

// NaN-safe: a NaN takes the lower end.
static inline float chorus_clamp(float v, float lo, float hi)
{
    // Comparisons with a NaN are false, so both tests fail and lo is returned.
    return v > hi ? hi : (v >= lo ? v : lo);
}

static inline float chorus_frac(float x)
{
    // Rounding down brings negative input into range too: -0.25 gives -0.25 + 1 = 0.75.
    return x - floorf(x);
}

static int32_t chorus_trunc(float x)
{
    return parameter_math::truncToInt(x);
}

// ---- tempo and clock ----

static void chorus_apply_steps(t_pm_sync_chorus *x)
{
    // Steps decide the clock source as well as the cycle length: Off selects the internal clock, a
    // division selects input 1. Setting steps therefore replaces a source set by its own message.
    if (x->steps <= 0)
    {
        x->clock_source = 0;
        // At 240 edges a beat, 144 edges last 0.6 beat, which is 0.3 s at 120 BPM.
        x->lfo.steps_per_cycle = chorus_trunc(6.0f * tempo_division_beats()[CHORUS_OFF_STEPS]);
        return;
    }
    // Past the table the last division is used, and it is written back so that queries and saves
    // show it.
    if ((float)x->steps >= tempo_division_count())
        x->steps = TEMPO_DIVISION_COUNT - 1;
    x->clock_source = 1;
    // With 60 here against 6 for Off, the same division spans ten times as many edges on input 1.
    x->lfo.steps_per_cycle = chorus_trunc(60.0f * tempo_division_beats()[x->steps]);
}

// Tempo from its parts; parts beyond what messages reach (a tempo of 0 above all) are held.
static void chorus_update_tempo_value(t_pm_sync_chorus *x)
{
    // Callers store raw parts and rely on this step. It has to come before the division below:
    // with a coarse part of at least 1 the tempo cannot be 0.
    x->tempo_coarse = x->tempo_coarse < CHORUS_COARSE_MIN   ? CHORUS_COARSE_MIN
                      : x->tempo_coarse > CHORUS_COARSE_MAX ? CHORUS_COARSE_MAX
                                                            : x->tempo_coarse;
    x->tempo_fine = x->tempo_fine < 0                 ? 0
                    : x->tempo_fine > CHORUS_FINE_MAX ? CHORUS_FINE_MAX
                                                      : x->tempo_fine;
    x->coarse_value = (float)x->tempo_coarse;
    // Tenths may pass 9 and carry into whole BPM: coarse 120 with fine 127 makes 132.7.
    x->fine_value = (float)x->tempo_fine * 0.1f;
    x->tempo = x->coarse_value + x->fine_value;
    // A beat lasts 60 x rate / tempo samples and holds 240 rising edges of two level changes each,
    // hence the 30. At 48000 Hz and 120 BPM this is 1440000 / 28800 = 50 samples per change, 100
    // per edge.
    x->lfo.toggle_interval = 30.0f * x->sample_rate / (240.0f * x->tempo);
    // Brings the single-value tempo in line with the two parts, whichever of them was set.
    x->alt_tempo.updateValue(x->tempo);
}

static void pm_sync_chorus_update_tempo(t_pm_sync_chorus *x)
{
    chorus_update_tempo_value(x);
    chorus_apply_steps(x);
}

// One sample of the clock and the edge counting; the phase itself advances after the LFO read.
static inline void chorus_clock_sample(t_chorus_lfo &c, int32_t source, float input)
{
    if (source == 0)
    {
        c.clock_counter += 1.0f;
        if (c.clock_counter > c.toggle_interval)
        {
            // Subtracting the interval instead of zeroing the counter keeps the fraction left
            // over, so an interval that is not a whole number of samples stays right on average.
            c.clock_counter -= c.toggle_interval;
            c.clock_level = c.clock_level > 0.5f ? 0.0f : 1.0f;
        }
    }
    else if (source == 1)
        c.clock_level = input;
    // There is no new edge while the level is low, or while the gate shows that this high level
    // has been counted. The gate reopens only below 0.1, so a clock held high counts once.
    if (c.clock_level < 0.1f || c.clock_gate != 0)
    {
        if (c.clock_level < 0.1f)
            c.clock_gate = 0;
        // Stops at INT_MAX, since a clock that stays still for long would otherwise overflow a
        // signed count.
        if (c.samples_since_edge < INT_MAX)
            ++c.samples_since_edge;
        return;
    }
    int32_t j;
    // The first edge after creation finds no edges counted and takes j = 0. With 144 steps the
    // edges take j = 0 to 143, and the next one restarts the phase.
    if (c.edges_in_cycle >= c.steps_per_cycle)
    {
        c.edges_in_cycle = 1;
        c.phase = 0.0f;
        j = 0;
    }
    else
        j = c.edges_in_cycle++;
    // Happens when the very first sample is already an edge: there is no interval to divide by, so
    // the phase stands still until the next edge.
    if (c.samples_since_edge == 0)
        c.increment = 0.0f;
    else
    {
        // Spreads the phase still to go over the edges still to come, at the length of the last
        // interval, so a change of tempo is made up by the end of the cycle. With 144 steps, 100
        // samples an edge, j = 72 and phase 0.5 this is 0.5 / (72 x 100) = 1/14400 a sample.
        c.increment =
            (1.0f - c.phase) / ((float)(c.steps_per_cycle - j) * (float)c.samples_since_edge);
        // Negative when the phase has overrun 1 ahead of the clock; it then waits at 1 for the
        // next cycle instead of running backwards.
        if (c.increment < 0.0f)
        {
            c.phase = 1.0f;
            c.increment = 0.0f;
        }
    }
    // Counts the edge sample, so an edge 100 samples later finds exactly 100.
    c.samples_since_edge = 1;
    c.clock_gate = 1;
}

// ---- taps ----

struct t_chorus_weights
{
    // Whole part of the offset, rounded down; it may be negative.
    int32_t n;
    float w1, w2, w3, w4;
};

// Lagrange weights of the four points around a fractional offset x.
static inline t_chorus_weights chorus_weights(float x)
{
    // Rounding down keeps f from 0 to 1 for negative offsets as well: -2.25 gives whole -3 and f
    // 0.75.
    const float whole = floorf(x);
    const float f = x - whole;
    t_chorus_weights w;
    w.n = (int32_t)whole;
    // The cubic runs through points at -1, 0, 1 and 2 and is read at f; the weights add up to 1. f
    // = 0 gives 0, 1, 0, 0, so a whole offset returns a stored sample unchanged, and f = 0.5 gives
    // -0.0625, 0.5625, 0.5625, -0.0625.
    w.w1 = -f * (f - 1.0f) * (f - 2.0f) * 0.16666667f;
    w.w2 = (f + 1.0f) * (f - 1.0f) * (f - 2.0f) * 0.5f;
    w.w3 = -f * (f + 1.0f) * (f - 2.0f) * 0.5f;
    w.w4 = f * (f + 1.0f) * (f - 1.0f) * 0.16666667f;
    return w;
}

// A tap D1 + 1 + x samples behind the write position, for base i.
static inline float chorus_tap_behind(const float *line, int32_t i, float x)
{
    const t_chorus_weights w = chorus_weights(x);
    // A larger x reads older samples. The index may go below 0, and the mask still wraps it into
    // the line: -1 becomes 8191.
    const int32_t k = i - w.n;
    return w.w1 * line[k & CHORUS_MASK] + w.w2 * line[(k - 1) & CHORUS_MASK] +
           w.w3 * line[(k - 2) & CHORUS_MASK] + w.w4 * line[(k - 3) & CHORUS_MASK];
}

// A tap D1 + 2 - x samples behind the write position, for base i.
static inline float chorus_tap_ahead(const float *line, int32_t i, float x)
{
    const t_chorus_weights w = chorus_weights(x);
    // The mirror of chorus_tap_behind: a larger x reads newer samples, so one LFO value lengthens
    // the delay of one tap and shortens that of the other.
    const int32_t k = i + w.n;
    return w.w1 * line[(k - 3) & CHORUS_MASK] + w.w2 * line[(k - 2) & CHORUS_MASK] +
           w.w3 * line[(k - 1) & CHORUS_MASK] + w.w4 * line[k & CHORUS_MASK];
}

// ---- processing ----

template <typename P>
static inline void chorus_step(P &p)
{
    // The value and its modulator ramp separately and are combined at every sample, so both need
    // their step.
    p.step();
    p.autoModulator.ramp.step();
}

template <typename P>
static inline void chorus_snap(P &p)
{
    p.snapToTarget();
    p.autoModulator.ramp.snapToTarget();
}

template <int MODE>
static void chorus_process(t_module *m, int n)
{
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)m;
    // Landing here and not in reset means that changes arriving between the reset and this block
    // land too. The delay is absent because its own value has no ramp.
    if (x->snap != 0)
    {
        chorus_snap(x->mix);
        chorus_snap(x->spread);
        chorus_snap(x->depth);
        chorus_snap(x->feedback);
        x->snap = 0;
    }
    const float *clock = module_input(m, 1);
    const float *in_left = module_input(m, 2);
    const float *in_right = module_input(m, 3);
    float *out_left = module_output(m, 1);
    float *out_right = module_output(m, 2);
    // Edges and phase advance on a copy that is stored after the loop, so leaving this function
    // early would lose the progress of the block.
    t_chorus_lfo lfo = x->lfo;
    const int32_t source = x->clock_source;
    const float rate = x->sample_rate;
    // Taken once a block, as it only limits the sweep below; the base distance of the taps comes
    // from the positions.
    const float delay = chorus_clamp(
        x->delay.value.value * fast_exp2(x->delay.autoModulator.ramp.current), 0.001f, 0.15f);
    // The marking of written samples below needs w as it stands before the loop moves it.
    int32_t w = x->write_position, r1 = x->read_position_1, r2 = x->read_position_2;
    float last_left = x->last_left_tap, last_right = x->last_right_tap;
    // For both lines, written in step.
    written_pages_mark_ring(&x->lines.written, 0, CHORUS_LINE_SIZE, (size_t)w, (size_t)n);
    for (int i = 0; i < n; ++i)
    {
        // Comes first so that an edge opening a cycle makes this same sample read phase 0.
        chorus_clock_sample(lfo, source, clock[i]);
        const float value = sine_polynomial(chorus_frac(lfo.phase));
        // The sine of a quarter turn minus the phase is its cosine. Phase 0 reads at 0.25; phase
        // 0.5 gives -0.25, wrapped to 0.75.
        const float quadrature = MODE == 1 ? sine_polynomial(chorus_frac(0.25f - lfo.phase)) : 0;
        // When the edge that opens the next cycle is late, the phase stops here until it comes.
        if (lfo.phase < 1.0f)
            lfo.phase += lfo.increment;

        // The modulator acts as an exponent of two, so 1 doubles the depth and -1 halves it; for
        // the mix it is simply added.
        const float depth =
            chorus_clamp(x->depth.value.current * fast_exp2(x->depth.autoModulator.ramp.current),
                         0.0001f, 0.05f);
        const float mix =
            chorus_clamp(x->mix.value.current + x->mix.autoModulator.ramp.current, 0.0f, 1.0f);
        // The 0.399 keeps every tap behind the write position.
        const float a = rate * (depth < 0.399f * delay ? depth : 0.399f * delay);
        // Lifts the middle of the crossfade: the gain is 1 at mix 0 and at mix 1, and 1.414 at
        // 0.5, where two unrelated signals at half level carry only half the power.
        const float g =
            x->output_compensation != 0 ? 1.4142135f * sinf(mix * 1.5707964f + 0.7853982f) : 1.0f;
        const float dry_left = in_left[i], dry_right = in_right[i];
        float left, right;
        if (MODE == 1)
        {
            // Only the dry input is stored in this mode, so nothing recirculates.
            x->left_line[w] = dry_left;
            x->right_line[w] = dry_right;
            left = chorus_tap_behind(x->left_line, r1, a * value) +
                   chorus_tap_behind(x->left_line, r2, a * quadrature);
            // Mirrored taps make each voice sweep in opposite directions on the two sides.
            right = chorus_tap_ahead(x->right_line, r2, a * quadrature) +
                    chorus_tap_ahead(x->right_line, r1, a * value);
        }
        else
        {
            // The cap of 0.999 holds the feedback factor below 1, so repeats fade.
            const float fb = chorus_clamp(x->feedback.value.current *
                                              fast_exp2(x->feedback.autoModulator.ramp.current),
                                          0.01f, 0.999f);
            // The tiny offset keeps a fading loop out of the denormal range, where arithmetic can
            // become very slow; it is far too small to hear.
            x->left_line[w] = dry_left + 1e-22f + last_left * fb;
            x->right_line[w] = dry_right + 1e-22f + last_right * fb;
            left = chorus_tap_behind(x->left_line, r1, a * value);
            // Mode 0 sweeps the right side against the left. Mode 2 sweeps both alike, so a full
            // mix leaves pure vibrato and a partial one a flanger.
            right = MODE == 0 ? chorus_tap_ahead(x->right_line, r1, a * value)
                              : chorus_tap_behind(x->right_line, r1, a * value);
            // Taken before spread and mix, so neither setting alters what recirculates.
            last_left = left;
            last_right = right;
        }
        if (MODE == 2)
        {
            out_left[i] = g * (dry_left * (1.0f - mix) + left * mix);
            out_right[i] = g * ((1.0f - mix) * dry_right + mix * right);
        }
        else
        {
            // At 0.5 both outputs get the same average of the taps; at 1 the left output gets the
            // right tap alone and the right output the left tap.
            const float spread = chorus_clamp(
                x->spread.value.current + x->spread.autoModulator.ramp.current, 0.5f, 1.0f);
            out_left[i] =
                g * (mix * ((1.0f - spread) * left + spread * right) + (1.0f - mix) * dry_left);
            out_right[i] =
                g * (mix * (spread * left + (1.0f - spread) * right) + (1.0f - mix) * dry_right);
        }
        w = (w + 1) & CHORUS_MASK;
        r1 = (r1 + 1) & CHORUS_MASK;
        r2 = (r2 + 1) & CHORUS_MASK;
        chorus_step(x->depth);
        chorus_step(x->mix);
        // A ramp that the running mode does not read stands still and resumes when a mode that
        // reads it returns.
        if (MODE != 2)
            chorus_step(x->spread);
        if (MODE != 1)
            chorus_step(x->feedback);
    }
    x->lfo = lfo;
    x->write_position = w;
    x->read_position_1 = r1;
    x->read_position_2 = r2;
    x->last_left_tap = last_left;
    x->last_right_tap = last_right;
}

static void pm_sync_chorus_process_mode_0(t_module *m, int n)
{
    chorus_process<0>(m, n);
}

static void pm_sync_chorus_process_mode_1(t_module *m, int n)
{
    chorus_process<1>(m, n);
}

static void pm_sync_chorus_process_mode_2(t_module *m, int n)
{
    chorus_process<2>(m, n);
}

static void chorus_set_mode(t_pm_sync_chorus *x, int32_t mode)
{
    // Kept as given: a number other than 0 and 2 runs mode 1 but reads back unchanged.
    x->mode = mode;
    x->module.process = mode == 0   ? pm_sync_chorus_process_mode_0
                        : mode == 2 ? pm_sync_chorus_process_mode_2
                                    : pm_sync_chorus_process_mode_1;
}

// ---- positions, messages, state ----

// The write position D1 = delay x rate ahead of read position 1, the second voice 0.42 of it.
static void chorus_place_positions(t_pm_sync_chorus *x)
{
    // With 0.04 s at 48000 Hz and read position 1 at 0, the write position becomes 1920 and the
    // second voice 806, so that voice lies 1114 samples behind. Stored sound is not moved, so a
    // new delay takes effect as a jump.
    const float delay = x->delay.value.value;
    x->write_position = (x->read_position_1 + chorus_trunc(delay * x->sample_rate)) & CHORUS_MASK;
    x->read_position_2 =
        (x->read_position_1 + chorus_trunc(0.42f * x->sample_rate * delay)) & CHORUS_MASK;
}

static int pm_sync_chorus_set_parameter(t_module *m, t_message *message)
{
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)m;
    // Ids 1 to 4, 10 and 16 to 22 are handled here; the rest go to the default handler.
    if (message->id < CLOCK_SOURCE_PARAM || message->id > OUTPUT_COMPENSATION_PARAM ||
        (message->id > STEPS_PARAM && message->id < ALT_TEMPO_PARAM) ||
        (message->id > ALT_TEMPO_PARAM && message->id < DELAY_PARAM))
        return module_set_parameter_default(m, message);
    // Either kind of number fills both forms, so each case can take the one it needs. A message of
    // another kind acts as 0.
    int32_t b = 0;
    float c = 0.0f;
    if (message->kind == MESSAGE_MIDI_INT)
        c = (float)(b = message->value.i);
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        b = chorus_trunc(c = message->value.f);
    switch (message->id)
    {
        case CLOCK_SOURCE_PARAM:
            x->clock_source = b;
            break;
        case TEMPO_COARSE_PARAM:
            // Messages count from 0: 119 sets 120 BPM, and a query takes the 1 off again. INT_MAX
            // is left alone because adding 1 would overflow.
            x->tempo_coarse = b < INT_MAX ? b + 1 : b;
            chorus_update_tempo_value(x);
            break;
        case TEMPO_FINE_PARAM:
            x->tempo_fine = b;
            chorus_update_tempo_value(x);
            break;
        case STEPS_PARAM:
            x->steps = b;
            chorus_apply_steps(x);
            break;
        case ALT_TEMPO_PARAM:
        {
            x->alt_tempo.updateMidiValueFloat(c);
            const float value = x->alt_tempo.value.value;
            // Tenths are cut, not rounded: 93.75 becomes 93 and 7, and the tempo is then set to
            // 93.7.
            x->tempo_coarse = chorus_trunc(value);
            x->tempo_fine = chorus_trunc((value - truncf(value)) * 10.0f);
            chorus_update_tempo_value(x);
            break;
        }
        case DELAY_PARAM:
            x->delay.updateMidiValueFloat(c);
            // The positions hold the delay as a sample count, so they have to follow every change
            // of it.
            chorus_place_positions(x);
            break;
        case MIX_PARAM:
            x->mix.updateMidiValueFloat(c);
            break;
        case SPREAD_PARAM:
            x->spread.updateMidiValueFloat(c);
            break;
        case MODE_PARAM:
            chorus_set_mode(x, b);
            break;
        case DEPTH_PARAM:
            x->depth.updateMidiValueFloat(c);
            break;
        case FEEDBACK_PARAM:
            x->feedback.updateMidiValueFloat(c);
            break;
        case OUTPUT_COMPENSATION_PARAM:
            x->output_compensation = b;
            break;
        default:
            break;
    }
    return 0;
}

static int pm_sync_chorus_get_parameter(t_module *m, int id, t_message *out)
{
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)m;
    int32_t v = 0;
    // This is the return value, and 0 means the id is known. The reply is filled in even for an
    // unknown id, with the value 0.
    int found = 0;
    switch (id)
    {
        case CLOCK_SOURCE_PARAM:
            v = x->clock_source;
            break;
        case TEMPO_COARSE_PARAM:
            v = x->tempo_coarse - 1;
            break;
        case TEMPO_FINE_PARAM:
            v = x->tempo_fine;
            break;
        case STEPS_PARAM:
            v = x->steps;
            break;
        case ALT_TEMPO_PARAM:
            v = x->alt_tempo.getMidiValue();
            break;
        case DELAY_PARAM:
            v = x->delay.getMidiValue();
            break;
        case MIX_PARAM:
            v = x->mix.getMidiValue();
            break;
        case SPREAD_PARAM:
            v = x->spread.getMidiValue();
            break;
        case MODE_PARAM:
            v = x->mode;
            break;
        case DEPTH_PARAM:
            v = x->depth.getMidiValue();
            break;
        case FEEDBACK_PARAM:
            v = x->feedback.getMidiValue();
            break;
        case OUTPUT_COMPENSATION_PARAM:
            v = x->output_compensation;
            break;
        default:
            found = 1;
            break;
    }
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = v;
    return found;
}

static int pm_sync_chorus_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)m;
    state_write_int(out, indent, "clock_source_param   ", x->clock_source);
    // The single-value tempo is not saved, because loading rebuilds it from these two parts.
    state_write_int(out, indent, "tempo_coarse_param   ", x->tempo_coarse);
    state_write_int(out, indent, "tempo_fine_param     ", x->tempo_fine);
    state_write_int(out, indent, "steps_param          ", x->steps);
    state_write_float(out, indent, "delay                ", x->delay.value.value);
    // Ramped settings are saved where they stand, so a save during a ramp stores the point reached
    // and not the target.
    state_write_float(out, indent, "mix                  ", x->mix.value.current);
    state_write_float(out, indent, "spread               ", x->spread.value.current);
    state_write_float(out, indent, "depth                ", x->depth.value.current);
    state_write_float(out, indent, "feedback             ", x->feedback.value.current);
    state_write_int(out, indent, "mode                 ", x->mode);
    return 0;
}

static void chorus_load_pair(t_pm_sync_chorus *x, const char *name, const char *value)
{
    // Tempo parts and steps are stored unchecked here; pm_sync_chorus_update_tempo brings them
    // into range after the last pair.
    int32_t *const integers[] = {&x->clock_source, &x->tempo_coarse, &x->tempo_fine, &x->steps};
    const char *const integer_names[] = {"clock_source_param", "tempo_coarse_param",
                                         "tempo_fine_param", "steps_param"};
    for (int k = 0; k < 4; ++k)
        if (strcmp(name, integer_names[k]) == 0)
        {
            state_value_int(value, integers[k]);
            return;
        }
    int mode = 0;
    if (strcmp(name, "mode") == 0 && state_value_int(value, &mode))
    {
        chorus_set_mode(x, mode);
        return;
    }
    float f = 0.0f;
    // Text that is no number leaves the setting as it was, and an unknown name matches nothing
    // below and is ignored.
    if (!state_value_float(value, &f))
        return;
    if (strcmp(name, "delay") == 0)
    {
        x->delay.updateValue(f);
        x->read_position_1 = 0;
        chorus_place_positions(x);
    }
    else if (strcmp(name, "mix") == 0)
        x->mix.updateValue(f);
    else if (strcmp(name, "spread") == 0)
        x->spread.updateValue(f);
    else if (strcmp(name, "depth") == 0)
        x->depth.updateValue(f);
    else if (strcmp(name, "feedback") == 0)
        x->feedback.updateValue(f);
}

static int pm_sync_chorus_load_state(t_module *m, std::istream &in)
{
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
        chorus_load_pair(x, name, value);
    // Run once after all pairs, so their order does not matter. The steps then settle the clock
    // source, whatever the saved source was.
    pm_sync_chorus_update_tempo(x);
    if (m->saved != 0 && m->listener != nullptr)
        for (int id : {CLOCK_SOURCE_PARAM, ALT_TEMPO_PARAM, TEMPO_COARSE_PARAM, TEMPO_FINE_PARAM,
                       STEPS_PARAM, DELAY_PARAM, MIX_PARAM, SPREAD_PARAM, DEPTH_PARAM,
                       FEEDBACK_PARAM, MODE_PARAM})
            m->listener->writeQueryResult(m, id);
    return 0;
}

static void pm_sync_chorus_reset(t_module *m)
{
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)m;
    // The LFO is left alone, so its phase and edge count run on through a reset.
    x->read_position_1 = 0;
    chorus_place_positions(x);
    // Cleared along with the lines; otherwise the first flanger sample would write old sound into
    // them.
    x->last_left_tap = 0.0f;
    x->last_right_tap = 0.0f;
    zeroed_block_clear(&x->lines);
    x->snap = 1;
}

static void pm_sync_chorus_set_sample_rate(t_module *m, int rate)
{
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)m;
    x->sample_rate = (float)rate;
    // Sample distances of the taps are not recomputed here; a later reset or delay change places
    // them for the new rate.
    x->lfo.toggle_interval = (float)rate * 30.0f / (240.0f * x->tempo);
}

static void pm_sync_chorus_destroy(t_module *m)
{
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)m;
    // The members were constructed by hand inside calloc memory, so they must be destroyed by hand
    // too.
    destroy_members(&x->delay, &x->mix, &x->spread, &x->depth, &x->feedback, &x->alt_tempo);
    zeroed_block_free(&x->lines);
}

t_module *create_pm_sync_chorus(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All three fields are required. %63s leaves room for the terminator, and the buffer size is
    // read only to get to the name.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !isfinite(sample_rate))
        return nullptr;
    // Zero is the starting state of what is not set below, such as the LFO counters, the feedback
    // taps and output_compensation.
    t_pm_sync_chorus *x = (t_pm_sync_chorus *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // Untouched until the chorus plays: a rack's choruses not chosen hold no memory.
    float **const lines[] = {&x->left_line, &x->right_line};
    // No member has been constructed yet, so a plain free is enough on failure.
    if (!zeroed_block_init_lines_in_step(&x->lines, CHORUS_LINE_SIZE, lines, 2))
    {
        free(x);
        return nullptr;
    }
    construct_members(&x->delay, &x->mix, &x->spread, &x->depth, &x->feedback, &x->alt_tempo);
    module_init(&x->module, 3, 2);
    x->sample_rate = sample_rate;
    x->module.destroy = pm_sync_chorus_destroy;
    x->module.set_parameter = pm_sync_chorus_set_parameter;
    x->module.get_parameter = pm_sync_chorus_get_parameter;
    x->module.save_state = pm_sync_chorus_save_state;
    x->module.load_state = pm_sync_chorus_load_state;
    x->module.set_sample_rate = pm_sync_chorus_set_sample_rate;
    x->module.reset = pm_sync_chorus_reset;
    module_set_names(&x->module, "pm_sync_chorus", name);
    x->tempo_coarse = 120;
    x->steps = 7;
    x->coarse_value = 60.0f;
    // Must precede pm_sync_chorus_update_tempo, which replaces the 60 given here with 120 BPM.
    x->alt_tempo.init(ALT_TEMPO_PARAM, 2.0f, 240.0f, 60.0f, "alt_tempo", 13);
    pm_sync_chorus_update_tempo(x);
    x->delay.init(DELAY_PARAM, 0.001f, 0.15f, 0.04f, "delay", 0);
    const int ramp = parameter_math::truncToInt(0.05 * (double)sample_rate); // 50 ms
    x->mix.init(MIX_PARAM, 0.0f, 1.0f, 0.0f, ramp, "mix", 2);
    x->spread.init(SPREAD_PARAM, 0.5f, 1.0f, 0.5f, ramp, "spread", 0);
    x->depth.init(DEPTH_PARAM, 0.0001f, 0.05f, 0.0005f, ramp, "depth", 0);
    x->feedback.init(FEEDBACK_PARAM, 0.01f, 0.999f, 0.01f, ramp, "feedback", 0);
    // Needs both the sample rate and the initialised delay.
    chorus_place_positions(x);
    chorus_set_mode(x, 0);
    // Each modulatable one brings its auto-modulator in behind it, ramping as it does.
    Parameter *const order[] = {&x->alt_tempo, &x->spread, &x->feedback, &x->mix, &x->depth};
    // The delay is not in the list; the id cases of the set and get handlers reach it directly.
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    return &x->module;
}
