// "sync_lfo": an LFO that counts clock pulses, from its own clock (240 edges per beat of its
// tempo) or from input 1, one cycle per tempo division; it re-measures the clock at every pulse
// so that the cycle ends on its last one. Input 2 is a reset gate. Outputs: 1 the clock
// followed, 2 a one-sample pulse at each restart, 3 the wave (triangle with a movable apex,
// pulse, cubic sine, random steps).
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modular/wires.h"
#include "modules/dsp/rand15.h"
#include "modules/dsp/tempo_divisions.h"
#include "modules/synthesis/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <ctype.h>
#include <iomanip>
#include <istream>
#include <limits.h>
#include <math.h>
#include <ostream>
#include <stdlib.h>
#include <string.h>

#define SYNC_LFO_HIGH     0.1f // a clock or gate at least this is high
#define SYNC_LFO_SETTINGS 7

// Ids 1 to 7 are also positions in the settings array, so their order is the save order.
// RESET_PARAM is an action: nothing is stored for it and a query for it fails.
enum
{
    CLOCK_SOURCE_PARAM = 1,
    TEMPO_COARSE_PARAM = 2,
    TEMPO_FINE_PARAM = 3,
    STEPS_PARAM = 4,
    WAVE_TYPE_PARAM = 5,
    WAVE_POLARITY_PARAM = 6,
    PULSE_WIDTH_PARAM = 7,
    TEMPO_READING = 8,
    RESET_PARAM = 9
};

// With any other stored value the clock level freezes and no pulse is counted, so the wave
// finishes its current run and then holds.
enum
{
    INTERNAL_CLOCK = 0,
    EXTERNAL_CLOCK = 1
};

typedef struct t_sync_lfo
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t settings[SYNC_LFO_SETTINGS];   // ids 1 to 7, in save order
    float tempo_coarse, tempo_fine, tempo; // BPM
    float polarity;                        // +1 or -1
    float pulse_width_norm;                // where the triangle turns, 0 to 1
    float duty;                            // the pulse's high fraction, 0.05 to 0.95
    // Two straight lines for the triangle: the fall pair applies before the turning point, the
    // rise pair after it.
    float rise_slope, fall_slope, rise_offset, fall_offset;
    // The phase runs from 0 to 1 over one cycle. The increment is added once per sample and
    // revised at clock pulses.
    float phase, increment;
    int32_t samples_since_pulse;
    int32_t cycle_pulses;
    // Pulses counted in this cycle; 0 after a reset means that the next pulse is the cycle's
    // first.
    int32_t pulse_count;
    float held_value;
    // The latches remember that a high gate or a reset message has been acted on, so that one held
    // high restarts the cycle once.
    int32_t gate_latch, reset_request, reset_latch;
    float clock_level;
    int32_t clock_latch;
    float clock_half_period; // samples
    float clock_counter;     // samples into the half period
    float wave_output;       // the last wave sample, held while the phase stands at 1
} t_sync_lfo;

static int32_t *sync_lfo_setting(t_sync_lfo *x, int id)
{
    return &x->settings[id - CLOCK_SOURCE_PARAM];
}

// ---- kernels ---------------------------------------------------------------------------------

static float sync_lfo_triangle(const t_sync_lfo *x, float p)
{
    // With positive polarity the wave starts at +1, falls to -1 at pulse_width_norm and climbs
    // back to +1 at the end. A width of 0 always takes the rise branch, which keeps the infinite
    // fall slope out of the sum.
    return p < x->pulse_width_norm ? (x->fall_slope * p + x->fall_offset) * x->polarity
                                   : (x->rise_slope * p + x->rise_offset) * x->polarity;
}

static float sync_lfo_pulse(const t_sync_lfo *x, float p)
{
    return p <= x->duty ? x->polarity : -x->polarity;
}

static float sync_lfo_sine(const t_sync_lfo *x, float p)
{
    // Shifts the phase back a quarter cycle and wraps it into 0 to 1; floorf lifts the negative
    // values found below 0.25.
    const float s = (p - 0.25f) - floorf(p - 0.25f);
    // The cubic is 20.785 s (s - 0.5) (s - 1), with zeros at 0, 0.5 and 1 and peaks of about 1
    // either way. Phase 0 gives s = 0.75 and -0.974, so the wave starts near its lowest point and
    // crosses zero at phase 0.25.
    return ((20.785267f * s - 31.177902f) * s + 10.392633f) * s * x->polarity;
}

static float sync_lfo_random(const t_sync_lfo *x, float)
{
    // The polarity is not applied to the random steps.
    return x->held_value;
}

// A counted pulse re-aims the phase at 1 on the cycle's last pulse, at the clock rate just
// measured.
static void sync_lfo_count_pulse(t_sync_lfo *x, bool draws)
{
    const float d = (float)x->samples_since_pulse;
    const int32_t n = x->cycle_pulses;
    float increment;
    // The cycle's pulses are used up, so this pulse opens the next cycle. With 4 pulses 10 samples
    // apart the increment becomes 1 / 40 = 0.025.
    if (x->pulse_count >= n)
    {
        increment = 1.0f / (d * (float)n);
        x->pulse_count = 1;
        x->phase = 0.0f;
        // The factor is 2 / 32767, which maps 0 to 32767 onto -1 to +1. A value is drawn when a
        // cycle has run its full count, not on a reset, and the output is 0 until the first draw.
        if (draws)
            x->held_value = (float)rand15() * 6.103702e-5f - 1.0f;
    }
    else
    {
        // Spreads the remaining phase over the remaining pulses. In the 4-pulse example, a second
        // pulse that comes after 20 samples instead of 10 finds the phase at 0.5 and sets 0.5 /
        // (20 * 3) = 0.0083, which still reaches 1 on time at the slower clock.
        increment = (1.0f - x->phase) / (d * (float)(n - x->pulse_count));
        ++x->pulse_count;
    }
    // When the clock slows sharply, the phase can overrun 1 between pulses and the new increment
    // would be negative. Parking the phase at 1 holds the last wave sample until the next cycle or
    // reset.
    if (!(increment >= 0.0f)) // the phase has passed 1 already
    {
        x->phase = 1.0f;
        increment = 0.0f;
    }
    x->increment = increment;
    // Starts at 1, not 0, because the sample of the next pulse reads the counter without raising
    // it. Pulses at samples 0 and 4 therefore measure 4.
    x->samples_since_pulse = 1;
}

typedef float (*sync_lfo_shape)(const t_sync_lfo *x, float p);

// The order matters: resets come first so that a pulse on the same sample counts as the first of
// the new cycle, and the wave is read before the phase advances so that a restart outputs phase 0.
static inline void sync_lfo_sample(t_sync_lfo *x, int i, sync_lfo_shape shape, bool draws)
{
    t_module *m = &x->module;
    const float gate = module_input(m, 2)[i];
    float restart = 0.0f;
    if (x->reset_request == 1)
    {
        restart = 1.0f;
        x->reset_request = 0;
    }
    else if (gate >= SYNC_LFO_HIGH && x->gate_latch == 0)
    {
        restart = 1.0f;
        x->gate_latch = 1;
    }
    else if (gate < SYNC_LFO_HIGH)
        x->gate_latch = 0;
    if (restart != 0.0f)
    {
        // The increment is kept, so the wave moves on at the old speed until the next pulse
        // corrects it.
        x->pulse_count = 0;
        x->phase = 0.0f;
    }
    // Marks resets by message or gate; a cycle that ends by its pulse count leaves this output at
    // 0.
    module_output(m, 2)[i] = restart;

    const int32_t source = x->settings[0];
    if (source == INTERNAL_CLOCK)
    {
        x->clock_counter += 1.0f;
        if (x->clock_counter > x->clock_half_period)
        {
            // Subtracting the half period instead of clearing the counter carries the fraction
            // over. At 45.9375 samples the level lasts 46 or 45 samples and the average stays
            // exact.
            x->clock_counter -= x->clock_half_period;
            x->clock_level = x->clock_level > 0.5f ? 0.0f : 1.0f;
        }
    }
    else if (source == EXTERNAL_CLOCK)
        x->clock_level = module_input(m, 1)[i];
    module_output(m, 1)[i] = x->clock_level; // another source holds the last level

    bool pulse = false;
    if (source == INTERNAL_CLOCK || source == EXTERNAL_CLOCK)
    {
        // One pulse per rise through the threshold: the latch opens again only after the level has
        // dropped below it, however long the high part lasts.
        if (x->clock_latch == 1 && x->clock_level < SYNC_LFO_HIGH)
            x->clock_latch = 0;
        else if (x->clock_level >= SYNC_LFO_HIGH && x->clock_latch == 0)
        {
            pulse = true;
            x->clock_latch = 1;
        }
    }
    if (pulse)
        sync_lfo_count_pulse(x, draws);
    else if (x->samples_since_pulse < INT_MAX)
        ++x->samples_since_pulse;

    // From phase 1 on no shape is evaluated and the previous sample is repeated.
    if (x->phase < 1.0f)
        x->wave_output = shape(x, x->phase);
    module_output(m, 3)[i] = x->wave_output;
    x->phase += x->increment;
}

// Tick and process run the same sample function with its state in the record, so the two can
// follow each other without a jump.
static void sync_lfo_tick_wave0(t_module *m)
{
    sync_lfo_sample((t_sync_lfo *)m, 0, sync_lfo_triangle, false);
}

static void sync_lfo_process_wave0(t_module *m, int n)
{
    for (int i = 0; i < n; ++i)
        sync_lfo_sample((t_sync_lfo *)m, i, sync_lfo_triangle, false);
}

static void sync_lfo_tick_wave1(t_module *m)
{
    sync_lfo_sample((t_sync_lfo *)m, 0, sync_lfo_pulse, false);
}

static void sync_lfo_process_wave1(t_module *m, int n)
{
    for (int i = 0; i < n; ++i)
        sync_lfo_sample((t_sync_lfo *)m, i, sync_lfo_pulse, false);
}

static void sync_lfo_tick_wave2(t_module *m)
{
    sync_lfo_sample((t_sync_lfo *)m, 0, sync_lfo_sine, false);
}

static void sync_lfo_process_wave2(t_module *m, int n)
{
    for (int i = 0; i < n; ++i)
        sync_lfo_sample((t_sync_lfo *)m, i, sync_lfo_sine, false);
}

static void sync_lfo_tick_wave3(t_module *m)
{
    sync_lfo_sample((t_sync_lfo *)m, 0, sync_lfo_random, true);
}

static void sync_lfo_process_wave3(t_module *m, int n)
{
    for (int i = 0; i < n; ++i)
        sync_lfo_sample((t_sync_lfo *)m, i, sync_lfo_random, true);
}

// ---- derived values --------------------------------------------------------------------------

static void sync_lfo_select_wave(t_sync_lfo *x)
{
    static const struct
    {
        void (*tick)(t_module *);
        void (*process)(t_module *, int);
    } kernels[] = {{sync_lfo_tick_wave0, sync_lfo_process_wave0},
                   {sync_lfo_tick_wave1, sync_lfo_process_wave1},
                   {sync_lfo_tick_wave2, sync_lfo_process_wave2},
                   {sync_lfo_tick_wave3, sync_lfo_process_wave3}};
    // Tick and process are swapped as a pair. An unknown wave number plays the triangle, though
    // the setting itself keeps the number.
    const int32_t wave = *sync_lfo_setting(x, WAVE_TYPE_PARAM);
    const int k = wave >= 1 && wave <= 3 ? wave : 0;
    x->module.tick = kernels[k].tick;
    x->module.process = kernels[k].process;
}

static void sync_lfo_tempo_update(t_sync_lfo *x)
{
    x->tempo = x->tempo_coarse + x->tempo_fine;
    // Half of one clock period in samples: 30 * 48000 / (120 * 240) = 50 at 120 BPM, so a rising
    // edge comes every 100 samples.
    x->clock_half_period = 30.0f * x->sample_rate / (x->tempo * 240.0f);
}

// Beyond the 25 divisions there is no table entry to read.
static void sync_lfo_set_steps(t_sync_lfo *x, int32_t steps)
{
    steps = steps < 0 ? 0 : steps >= TEMPO_DIVISION_COUNT ? TEMPO_DIVISION_COUNT - 1 : steps;
    *sync_lfo_setting(x, STEPS_PARAM) = steps;
    // Cut to whole pulses: an entry of 0.5 gives 30. If the pulse count already stands at or above
    // a newly shortened length, the next pulse starts a new cycle.
    x->cycle_pulses = (int32_t)(60.0f * tempo_division_beats()[steps]);
}

// Derives the triangle and pulse shapes from one setting. At 64 the triangle turns at 0.5039, with
// a fall slope of -3.969 down to -1 and a rise slope of 4.032 back to +1.
static void sync_lfo_set_symmetry(t_sync_lfo *x)
{
    const int32_t s = *sync_lfo_setting(x, PULSE_WIDTH_PARAM);
    x->pulse_width_norm = (float)s * 0.007874016f;
    // Maps 0 to 127 onto 0.05 to 0.95, so the pulse keeps both a high and a low part at either
    // end.
    x->duty = (float)s * 0.007086614f + 0.05f;
    x->rise_slope = 2.0f / (1.0f - x->pulse_width_norm);
    x->fall_slope = -254.0f / (float)s; // -infinity at 0, never used there
    x->rise_offset = -1.0f - x->pulse_width_norm * x->rise_slope;
    x->fall_offset = 1.0f;
}

static void sync_lfo_set_polarity(t_sync_lfo *x)
{
    const int32_t polarity = *sync_lfo_setting(x, WAVE_POLARITY_PARAM);
    // Values other than 0 and 1 leave the previous sign in force.
    if (polarity == 0)
        x->polarity = 1.0f;
    else if (polarity == 1)
        x->polarity = -1.0f;
}

// Rebuilds what depends on the settings after they were written directly, at creation and on
// loading. Phase, pulse count and clock are left alone, so loading does not restart the cycle.
static void sync_lfo_update(t_sync_lfo *x)
{
    x->tempo_coarse = (float)*sync_lfo_setting(x, TEMPO_COARSE_PARAM);
    x->tempo_fine = (float)*sync_lfo_setting(x, TEMPO_FINE_PARAM) * 0.1f;
    sync_lfo_tempo_update(x);
    sync_lfo_set_steps(x, *sync_lfo_setting(x, STEPS_PARAM));
    sync_lfo_set_symmetry(x);
    sync_lfo_select_wave(x);
    sync_lfo_set_polarity(x);
}

static void sync_lfo_report_all(t_sync_lfo *x)
{
    if (x->module.listener == nullptr)
        return;
    for (int id = CLOCK_SOURCE_PARAM; id <= PULSE_WIDTH_PARAM; ++id)
        x->module.listener->writeQueryResult(&x->module, id);
}

// ---- parameters and state --------------------------------------------------------------------

static int sync_lfo_set_parameter(t_module *m, t_message *message)
{
    t_sync_lfo *x = (t_sync_lfo *)m;
    int32_t v;
    if (message->kind == MESSAGE_MIDI_INT)
        v = message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT && isfinite(message->value.f))
        v = parameter_math::truncToInt(message->value.f);
    else
        return 0;
    const int id = message->id;
    // The steps are left out because sync_lfo_set_steps stores them itself, after bringing them
    // into the table's range.
    if (id >= CLOCK_SOURCE_PARAM && id <= PULSE_WIDTH_PARAM && id != STEPS_PARAM)
        *sync_lfo_setting(x, id) = v;
    switch (id)
    {
        case TEMPO_COARSE_PARAM:
            v = v < INT_MAX ? v + 1 : INT_MAX; // MIDI 0 to 127 are 1 to 128 BPM
            *sync_lfo_setting(x, id) = v;
            x->tempo_coarse = (float)v;
            x->tempo_fine = (float)*sync_lfo_setting(x, TEMPO_FINE_PARAM) * 0.1f;
            sync_lfo_tempo_update(x);
            break;
        case TEMPO_FINE_PARAM:
            x->tempo_fine = (float)v * 0.1f;
            x->tempo_coarse = (float)*sync_lfo_setting(x, TEMPO_COARSE_PARAM);
            sync_lfo_tempo_update(x);
            break;
        case STEPS_PARAM:
            sync_lfo_set_steps(x, v);
            sync_lfo_set_symmetry(x);
            break;
        case WAVE_TYPE_PARAM:
            sync_lfo_select_wave(x);
            break;
        case WAVE_POLARITY_PARAM:
            sync_lfo_set_polarity(x);
            break;
        case PULSE_WIDTH_PARAM:
            sync_lfo_set_symmetry(x);
            break;
        case RESET_PARAM:
            // A 1 asks for one restart, carried out on the next processed sample. Further 1s do
            // nothing until a 0 has reopened the latch.
            if (v == 1 && x->reset_latch == 0)
                x->reset_request = x->reset_latch = 1;
            else if (v == 0)
                x->reset_latch = 0;
            break;
        default:
            break;
    }
    return 0;
}

static int sync_lfo_get_parameter(t_module *m, int id, t_message *out)
{
    t_sync_lfo *x = (t_sync_lfo *)m;
    const bool known = id >= CLOCK_SOURCE_PARAM && id <= PULSE_WIDTH_PARAM;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    if (known)
    {
        const int32_t v = *sync_lfo_setting(x, id);
        // Takes back the 1 added by the message, so a stored 120 answers 119. INT_MIN is passed
        // through because subtracting from it would overflow.
        out->value.i = id == TEMPO_COARSE_PARAM && v > INT_MIN ? v - 1 : v;
    }
    return known ? 0 : 1;
}

// Indexed like the settings. The trailing blanks matter: the loader uses the first one to tell
// where a name ends.
static const char *const sync_lfo_labels[SYNC_LFO_SETTINGS] = {
    "clock_source_param   ", "tempo_coarse_param   ", "tempo_fine_param     ",
    "steps_param          ", "wave_type_param      ", "wave_polarity_param  ",
    "pulse_width_param    "};

static int sync_lfo_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_sync_lfo *x = (const t_sync_lfo *)m;
    for (int k = 0; k < SYNC_LFO_SETTINGS; ++k)
        state_write_int(out, indent, sync_lfo_labels[k], x->settings[k]);
    return 0;
}

static int32_t sync_lfo_held(int32_t v, int32_t lowest, int32_t highest)
{
    return v < lowest ? lowest : v > highest ? highest : v;
}

// Text to integer as atoi reads it, saturating beyond the int range instead of overflowing.
static int32_t sync_lfo_integer(const char *text)
{
    // Digits beyond the int range saturate, so "99999999999" gives INT_MAX; text that starts with
    // no number gives 0.
    const long long v = strtoll(text, nullptr, 10);
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int32_t)v;
}

static int sync_lfo_load_state(t_module *m, std::istream &in)
{
    t_sync_lfo *x = (t_sync_lfo *)m;
    in >> std::ws;
    // The named layout starts with a letter, so a leading digit tells the two layouts apart.
    if (isdigit(in.peek()))
    {
        // The older layout: the seven values without names, in save order.
        char token[STATE_TOKEN_SIZE];
        // The field width keeps a long token inside the buffer. After the seventh value the index
        // wraps to the first setting, so extra values overwrite rather than run past the array;
        // with fewer values the remaining settings stay as they were.
        for (int k = 0; !state_at_block_end(in) && in >> std::setw(STATE_TOKEN_SIZE) >> token;
             k = (k + 1) % SYNC_LFO_SETTINGS)
            x->settings[k] = sync_lfo_integer(token);
    }
    else
    {
        char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
        while (state_read_pair(in, name, value))
        {
            const size_t length = strlen(name);
            // Accepts a name only if it fills the label up to its first blank: "tempo_coarse"
            // fails because '_' follows it in the label. Unknown names are ignored.
            for (int k = 0; k < SYNC_LFO_SETTINGS; ++k)
                if (length < strlen(sync_lfo_labels[k]) &&
                    strncmp(name, sync_lfo_labels[k], length) == 0 &&
                    sync_lfo_labels[k][length] == ' ')
                    x->settings[k] = sync_lfo_integer(value);
        }
    }
    // A loaded tempo is held to what the messages reach.
    int32_t *coarse = sync_lfo_setting(x, TEMPO_COARSE_PARAM);
    int32_t *fine = sync_lfo_setting(x, TEMPO_FINE_PARAM);
    *coarse = sync_lfo_held(*coarse, 1, 128);
    *fine = sync_lfo_held(*fine, 0, 9);
    // Has to follow the limits above: a tempo of at least 1 BPM keeps the division for the clock's
    // half period away from zero.
    sync_lfo_update(x);
    if (m->saved != 0)
        sync_lfo_report_all(x);
    return 0;
}

static void sync_lfo_set_sample_rate(t_module *m, int rate)
{
    t_sync_lfo *x = (t_sync_lfo *)m;
    x->sample_rate = (float)rate;
    // Pulse distance and increment still count samples at the old rate; the pulses that follow
    // measure them afresh.
    x->clock_half_period = 30.0f * x->sample_rate / (240.0f * x->tempo);
}

t_module *create_sync_lfo(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f))
        return nullptr;
    // Zeroed memory supplies the remaining defaults: internal clock, triangle, positive polarity,
    // phase 0. The increment is 0 as well, so the wave stands still until the first clock pulse.
    t_sync_lfo *x = (t_sync_lfo *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    t_module *m = &x->module;
    module_init(m, 2, 3);
    m->set_parameter = sync_lfo_set_parameter;
    m->get_parameter = sync_lfo_get_parameter;
    m->save_state = sync_lfo_save_state;
    m->load_state = sync_lfo_load_state;
    m->set_sample_rate = sync_lfo_set_sample_rate;
    x->sample_rate = sample_rate;
    *sync_lfo_setting(x, TEMPO_COARSE_PARAM) = 120;
    *sync_lfo_setting(x, STEPS_PARAM) = 7; // "4d"
    *sync_lfo_setting(x, PULSE_WIDTH_PARAM) = 64;
    x->polarity = 1.0f;
    // Needs the sample rate and settings in place, and also installs tick and process through
    // sync_lfo_select_wave.
    sync_lfo_update(x);
    module_set_names(m, "sync_lfo", name);
    return m;
}
