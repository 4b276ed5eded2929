// "lfo": low-frequency oscillator without inputs; output 1 a triangle, square, cubic sine or
// sample-and-hold wave. Free running from 0.15 to 19.2 Hz, or locked to the graph's sync port
// (one cycle per tempo ratio, in phase with the transport). Every 2,502 samples it tells its
// listener which half of the cycle it is in (ids 3 and 4), when that has changed.
#include "modular/CSyncInputPort.h"
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/rand15.h"
#include "modules/synthesis/creators.h"
#include "parameters/TempoSyncDivisions.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#define LFO_INDICATOR_PERIOD 2500 // samples between indicator checks, minus two

// Ids 1, 2 and 7 can be set and read, 5 and 8 can be read but not set, and 3 and 4 are posted by
// lfo_indicate and have no reading.
enum
{
    RATE_PARAM = 1,
    WAVE_TYPE_PARAM = 2,
    LOW_HALF_LED = 3,
    HIGH_HALF_LED = 4,
    FREQUENCY_READING = 5,
    SYNC_PARAM = 7,
    DIVISION_READING = 8
};

// These values index the kernel table in lfo_select_wave and are written to saved states, so their
// order is fixed.
enum
{
    WAVE_TRIANGLE = 0,
    WAVE_SQUARE = 1,
    WAVE_SINE = 2,
    WAVE_RANDOM = 3
};

// Messages and state loading change the frequency, division and flags; the step functions see
// these through increment alone, which they add to phase for each sample. Whoever changes a rate
// must therefore recompute increment, or set resync and leave it to the next synchronised block.
typedef struct t_lfo
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float frequency; // Hz, free running
    float increment; // cycles per sample
    float phase;     // 0 to 1
    int32_t indicator_countdown;
    int32_t wave_type; // 2 at creation while the triangle plays
    // The triangle builds each sample on this one, so it has to agree with phase whenever phase is
    // moved.
    float value;       // the last triangle, square or random output
    int32_t indicator_on;
    CSyncInputPort *sync; // the graph's sync port, or null
    uint8_t sync_on;
    float division; // beats per cycle when synchronised
    // Makes the next lfo_sync_update recompute the increment even at an unchanged tempo.
    uint8_t resync;
    int32_t last_playing;
    float last_tempo;
    double last_position;
} t_lfo;

static void lfo_report(t_lfo *x, int id)
{
    if (x->module.listener != nullptr)
        x->module.listener->writeQueryResult(&x->module, id);
}

// Brings the increment to one cycle per division at the port's tempo; a transport start puts the
// phase where the transport stands.
static void lfo_sync_update(t_lfo *x)
{
    const TempoInfo &now = x->sync->current;
    // last_playing is 0 after creation, so a transport already running at the first synchronised
    // update counts as a start and aligns the phase.
    const bool started = x->last_playing == 0 && now.playing != 0;
    if (!x->resync && now.tempo == x->last_tempo && !started)
    {
        // The stop is noted so that the next start is seen; the wave itself runs on at the same
        // increment.
        if (x->last_playing != 0 && now.playing == 0)
            x->last_playing = 0;
        return;
    }
    if (started)
    {
        // At position 5 with 4 beats per cycle the remainder is 1 and the phase 0.25. Position -1
        // gives -0.25, which becomes 0.75; a quotient rounded up to 1, or NaN, becomes 0.
        float phase = (float)(fmod(now.position, (double)x->division) / x->division);
        if (!(phase >= 0.0f && phase < 1.0f)) // a position before the start
            phase = phase < 0.0f ? phase + 1.0f : 0.0f;
        x->phase = phase;
        // Puts the running value where the new phase has it, 0 for a triangle at 0.25. The sine
        // needs no such step, as it is computed from the phase alone, and the random wave keeps
        // its held value.
        if (x->wave_type == WAVE_TRIANGLE)
            x->value = phase < 0.5f ? 1.0f - 4.0f * phase : 4.0f * phase - 1.0f;
        else if (x->wave_type == WAVE_SQUARE)
            x->value = phase < 0.5f ? 1.0f : -1.0f;
    }
    // With 24000 samples to the beat and 4 beats per cycle this is 1 / 96000.
    const float increment = 1.0f / (now.samplesPerBeat(x->sample_rate) * x->division);
    // A tempo that yields no usable increment stops the phase instead of spoiling it.
    x->increment = isfinite(increment) && increment >= 0.0f ? increment : 0.0f;
    x->resync = 0;
    x->last_playing = now.playing;
    x->last_tempo = now.tempo;
    x->last_position = now.position;
}

// Once per 2,502 samples: posts the half of the cycle when it has changed.
static void lfo_indicate(t_lfo *x)
{
    // Starting from 2500, the test returns for 2500 down to 0, which is 2501 calls, and lets the
    // next one through at -1.
    if (x->indicator_countdown-- >= 0)
        return;
    x->indicator_countdown = LFO_INDICATOR_PERIOD;
    const int32_t on = x->phase >= 0.5f;
    if (on == x->indicator_on)
        return;
    // Updated with or without a listener, so later checks compare against the latest half seen.
    x->indicator_on = on;
    if (x->module.listener != nullptr)
    {
        x->module.listener->writeInt(&x->module, LOW_HALF_LED, !on);
        x->module.listener->writeInt(&x->module, HIGH_HALF_LED, on);
    }
}

// A wrap that still leaves the phase at 1 or more (an increment above a cycle per sample) takes
// the whole cycles off as well.
static float lfo_unwrap(float phase)
{
    phase -= 1.0f;
    return phase >= 1.0f ? phase - floorf(phase) : phase;
}

// The value falls from 1 to -1 over the first half cycle and climbs back over the second, 4 per
// unit of phase. Setting it to 1 at the wrap keeps rounding errors from adding up over the cycles.
static float lfo_triangle_step(t_lfo *x)
{
    x->phase += x->increment;
    if (x->phase < 0.5f)
        x->value -= 4.0f * x->increment;
    else if (x->phase < 1.0f)
        x->value += 4.0f * x->increment;
    else
    {
        x->value = 1.0f;
        x->phase = lfo_unwrap(x->phase);
    }
    return x->value;
}

static float lfo_square_step(t_lfo *x)
{
    x->phase += x->increment;
    if (x->phase < 0.5f)
        x->value = 1.0f;
    else if (x->phase < 1.0f)
        x->value = -1.0f;
    else
    {
        x->phase = lfo_unwrap(x->phase);
        x->value = 1.0f;
    }
    return x->value;
}

static float lfo_sine_step(t_lfo *x)
{
    x->phase += x->increment;
    if (x->phase > 1.0f)
        x->phase = lfo_unwrap(x->phase);
    const float p = x->phase;
    // The cubic is 0 at phases 0, 0.5 and 1, with its peak of 1 near 0.21 and its trough of -1
    // near 0.79. It leaves x->value untouched.
    return ((20.785267f * p - 31.177902f) * p + 10.392633f) * p;
}

static float lfo_random_step(t_lfo *x)
{
    x->phase += x->increment;
    if (x->phase > 1.0f)
    {
        x->phase = lfo_unwrap(x->phase);
        // A new level is drawn at the wrap and held until the next: a draw of 0 gives 1, and 32767
        // gives -1.
        x->value = 1.0f - (float)rand15() * 6.103702e-5f;
    }
    return x->value;
}

typedef float (*lfo_step)(t_lfo *x);

static inline void lfo_tick_with(t_module *m, lfo_step step)
{
    t_lfo *x = (t_lfo *)m;
    module_output(m, 1)[0] = step(x);
    lfo_indicate(x);
}

// The transport is looked at once per block, before the first sample, so a tempo change takes hold
// at a block boundary.
static inline void lfo_process_with(t_module *m, int n, lfo_step step)
{
    t_lfo *x = (t_lfo *)m;
    if (x->sync_on && x->sync != nullptr)
        lfo_sync_update(x);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
    {
        out[i] = step(x);
        lfo_indicate(x);
    }
}

// This and the seven functions below bind a step function to the signatures that the module's tick
// and process pointers require.
static void lfo_tick(t_module *m)
{
    lfo_tick_with(m, lfo_triangle_step);
}

static void lfo_process(t_module *m, int n)
{
    lfo_process_with(m, n, lfo_triangle_step);
}

static void lfo_tick_wave1(t_module *m)
{
    lfo_tick_with(m, lfo_square_step);
}

static void lfo_process_wave1(t_module *m, int n)
{
    lfo_process_with(m, n, lfo_square_step);
}

static void lfo_tick_wave2(t_module *m)
{
    lfo_tick_with(m, lfo_sine_step);
}

static void lfo_process_wave2(t_module *m, int n)
{
    lfo_process_with(m, n, lfo_sine_step);
}

static void lfo_tick_wave3(t_module *m)
{
    lfo_tick_with(m, lfo_random_step);
}

static void lfo_process_wave3(t_module *m, int n)
{
    lfo_process_with(m, n, lfo_random_step);
}

// ---- parameters and state --------------------------------------------------------------------

static void lfo_select_wave(t_lfo *x, int wave)
{
    // Rows stand in the order of the WAVE_ values.
    static const struct
    {
        void (*tick)(t_module *);
        void (*process)(t_module *, int);
    } kernels[] = {{lfo_tick, lfo_process},
                   {lfo_tick_wave1, lfo_process_wave1},
                   {lfo_tick_wave2, lfo_process_wave2},
                   {lfo_tick_wave3, lfo_process_wave3}};
    // Anything outside 1 to 3 becomes the triangle, so the index stays within the table.
    x->wave_type = wave >= WAVE_SQUARE && wave <= WAVE_RANDOM ? wave : WAVE_TRIANGLE;
    x->module.tick = kernels[x->wave_type].tick;
    x->module.process = kernels[x->wave_type].process;
}

static bool lfo_can_sync(const t_lfo *x)
{
    return x->sync != nullptr && x->sync->canSync();
}

// The free-running frequency is kept while synchronised, so switching off returns to it. The phase
// carries on from where it is.
static void lfo_sync_off(t_lfo *x)
{
    x->sync_on = 0;
    x->increment = x->frequency / x->sample_rate;
}

// A rate that is negative or no number would carry the phase off for good.
static void lfo_set_frequency(t_lfo *x, float frequency)
{
    // Zero is accepted and holds the wave still.
    if (!(frequency >= 0.0f && isfinite(frequency)))
        return;
    x->frequency = frequency;
    x->increment = frequency / x->sample_rate;
}

static int lfo_set_parameter(t_module *m, t_message *message)
{
    t_lfo *x = (t_lfo *)m;
    float v;
    if (message->kind == MESSAGE_MIDI_INT)
        v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT && isfinite(message->value.f))
        v = message->value.f;
    else
        return 0;
    switch (message->id)
    {
        case RATE_PARAM:
            // One control has two meanings: a division while synchronised, otherwise an
            // exponential frequency, where 64 gives about 1.73 Hz.
            if (x->sync_on)
            {
                // The scale is turned round here and turned back in lfo_reading, so the two have
                // to change together.
                x->division = qel::tempoDivisionRatios[qel::tempoDivisionFromMidi(127.0f - v)];
                x->resync = 1;
                lfo_report(x, DIVISION_READING);
            }
            else
                lfo_set_frequency(x, 0.15f * expf(0.03819241f * v));
            lfo_report(x, FREQUENCY_READING);
            break;
        case WAVE_TYPE_PARAM:
            lfo_select_wave(x, parameter_math::truncToInt(v));
            break;
        case SYNC_PARAM:
            if (v < 1.0f)
                lfo_sync_off(x);
            else if (lfo_can_sync(x))
            {
                x->sync_on = 1;
                x->resync = 1;
            }
            else
            {
                lfo_sync_off(x);
                lfo_report(x, SYNC_PARAM); // so that a panel shows the switch off again
            }
            // Switching changes what the rate control stands for, so its readings are sent again.
            for (int id : {RATE_PARAM, FREQUENCY_READING, DIVISION_READING})
                lfo_report(x, id);
            break;
        default:
            break;
    }
    return 0;
}

static int lfo_midi_face(double v)
{
    const int i = parameter_math::truncToInt(v);
    return i < 0 ? 0 : i > 127 ? 127 : i;
}

static int lfo_reading(const t_lfo *x, int id)
{
    switch (id)
    {
        case RATE_PARAM:
            // The inverse of the division choice in lfo_set_parameter.
            if (x->sync_on)
                return 127 - (int)qel::tempoDivisionToMidi(qel::nearestTempoDivision(x->division));
            if (!(x->frequency > 0.0f))
                return 0; // the logarithm of 0 has no MIDI face
            // Inverts 0.15 exp(0.03819241 v): 1 Hz works out at 49.7 and reads 49.
            return lfo_midi_face(logf(6.6666665f * x->frequency) * 26.18321f);
        case WAVE_TYPE_PARAM:
            return x->wave_type;
        case FREQUENCY_READING:
            // Fifteen steps to the hertz: 1 Hz reads 15, and from about 8.5 Hz up the reading
            // stays at 127.
            return lfo_midi_face(15.0f * x->frequency);
        case SYNC_PARAM:
            return x->sync_on;
        default:
            // Reached for DIVISION_READING alone, since lfo_get_parameter turns unknown ids away
            // first.
            return qel::nearestTempoDivision(x->division);
    }
}

static int lfo_get_parameter(t_module *m, int id, t_message *out)
{
    const bool known = id == RATE_PARAM || id == WAVE_TYPE_PARAM || id == FREQUENCY_READING ||
                       id == SYNC_PARAM || id == DIVISION_READING;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = known ? lfo_reading((const t_lfo *)m, id) : 0;
    return known ? 0 : 1;
}

static int lfo_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_lfo *x = (const t_lfo *)m;
    // The frequency and the division are both written whichever is in use, so either mode finds
    // its setting after a reload.
    state_write_float(out, indent, " frequency   ", x->frequency);
    state_write_int(out, indent, " wave_type   ", x->wave_type);
    state_write_int(out, indent, " sync_on_off ", x->sync_on);
    state_write_float(out, indent, " sync_value  ", x->division);
    return 0;
}

static int lfo_load_state(t_module *m, std::istream &in)
{
    t_lfo *x = (t_lfo *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float f = 0.0f;
        int wave = 0;
        if (strcmp(name, "srate") == 0)
        {
            // The increment is not touched here; the new rate counts from the next line that
            // recomputes it, such as a frequency after it.
            if (state_value_float(value, &f) && f > 0.0f)
                x->sample_rate = f;
        }
        else if (strcmp(name, "frequency") == 0)
        {
            if (state_value_float(value, &f))
                lfo_set_frequency(x, f);
        }
        else if (strcmp(name, "wave_type") == 0)
        {
            state_value_int(value, &wave);
            lfo_select_wave(x, wave);
        }
        else if (strcmp(name, "sync_on_off") == 0)
        {
            // Synchronisation comes back only if a usable port is already connected when the state
            // is loaded; otherwise the wave runs free.
            if (state_value_float(value, &f) && f > 0.0f && lfo_can_sync(x))
            {
                x->sync_on = 1;
                // Acted on at the next block, so a sync_value line further down still counts.
                x->resync = 1;
            }
            else
                lfo_sync_off(x);
        }
        else if (strcmp(name, "sync_value") == 0 && state_value_float(value, &f) && f > 0.0f)
            x->division = f;
    }
    for (int id : {RATE_PARAM, WAVE_TYPE_PARAM, FREQUENCY_READING, SYNC_PARAM, DIVISION_READING})
        lfo_report(x, id);
    return 0;
}

static int lfo_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_HOST_SYNC;
}

// Until this message has delivered a port, sync is null and lfo_can_sync refuses synchronisation.
static int lfo_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_HOST_SYNC)
        return 0;
    va_list args;
    va_start(args, kind);
    ((t_lfo *)m)->sync = setup_read_host_sync(args);
    va_end(args);
    return 1;
}

static void lfo_set_sample_rate(t_module *m, int rate)
{
    t_lfo *x = (t_lfo *)m;
    if (rate <= 0)
        return;
    x->sample_rate = (float)rate;
    // This is the free-running increment; when synchronised, the resync below has the next block
    // replace it with the tempo's.
    x->increment = x->frequency / x->sample_rate;
    x->resync = 1;
}

t_module *create_lfo(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3 ||
        !(sample_rate > 0.0f))
        return nullptr;
    t_lfo *x = (t_lfo *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    t_module *m = &x->module;
    module_init(m, 0, 1);
    m->tick = lfo_tick;
    m->process = lfo_process;
    m->set_parameter = lfo_set_parameter;
    m->get_parameter = lfo_get_parameter;
    m->accepts_message = lfo_accepts_message;
    m->handle_message = lfo_handle_message;
    m->save_state = lfo_save_state;
    m->load_state = lfo_load_state;
    m->set_sample_rate = lfo_set_sample_rate;
    x->sample_rate = sample_rate;
    x->frequency = 1.0f;
    x->increment = 1.0f / sample_rate;
    x->indicator_countdown = LFO_INDICATOR_PERIOD;
    x->wave_type = WAVE_SINE; // reported until a wave type is set, while the triangle plays
    // The triangle's level at phase 0, where the zeroed block starts; the random wave also holds
    // it until its first wrap.
    x->value = 1.0f;
    x->division = 1.0f;
    // Without this, a first synchronised block at exactly 120 with the transport stopped would
    // pass for unchanged and keep the free-running increment.
    x->resync = 1;
    x->last_tempo = 120.0f;
    module_set_names(m, "lfo", name);
    return m;
}
