// The graph's master clock. Outputs: 1 a square wave toggling every half period, 240 rising edges
// per quarter note; 2 the run gate; 3 a one-sample reset pulse at the start of a block after a
// start. The tempo comes from parameter messages, the saved state and the "tempo_modulator"
// (octaves), or, while synchronised, from the host through the graph's sync input port.
#include "modular/CSyncInputPort.h"
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/control/creators.h"
#include "modules/dsp/fast_exp2.h"
#include "parameters/DirectParameter.h"
#include "parameters/parameter_math.h"
#include "platform/clock.h"
#include "platform/text_scan.h"

#include <climits>
#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Turns a tempo into a sample-counted square wave, a run gate and reset pulses. Messages, loaded
// state, the modulator and the host all reach the clock through transport_set_tempo, which derives
// the half period that the process loop counts against. While synced is set, each block first
// compares the host's transport with the values last taken and adopts them if they differ or if
// changed is set. Changes that a listener should see are sent as reports of a parameter id. Taps
// only produce an average to report; they do not set the tempo.
enum
{
    TEMPO_WHOLE_PARAM = 2, // integer part - 1
    TEMPO_TENTHS_PARAM = 3,
    SYNC_PARAM = 4,
    RUN_PARAM = 5,
    STOP_PARAM = 6,
    TEMPO_PARAM = 8, // plain value
    SYNC_RESTORE_PARAM = 9,
    MODULATOR_PARAM = 10,
    TAP_PARAM = 100,
    TAP_AVERAGE_PARAM = 101
};

// Two tempos are kept apart: base_tempo is the unmodulated value, while tempo is what the clock
// runs at. Following the host overwrites only the second, so the first can be restored afterwards.
typedef struct t_transport
{
    t_module module;      // engine header; first, so the engine frees the whole block
    float sample_rate;    // from the creation text, then set_sample_rate
    float tempo;          // BPM the clock runs at: base x 2^modulation, or the host's
    float base_tempo;     // BPM set by messages or the saved state
    float accumulator;    // samples since the last toggle
    float half_period;    // 30 x rate / (tempo x 240) samples
    float clock_level;    // output 1, 0 or 1
    uint8_t running;      // output 2
    uint8_t reset_due;    // output 3 pulses at the next block
    CSyncInputPort *sync; // the host transport, not owned; null until handed over
    // Set while synchronisation is wanted but the host cannot provide it yet. It is never set
    // together with synced.
    uint8_t sync_requested;
    uint8_t synced;
    uint8_t changed; // tempo or host state to take over at the next block
    uint8_t host_playing;
    float host_tempo;
    double host_position;      // beats; kept, not used
    uint8_t tap_pending;       // a tap average to report
    t_clock_stamp *time_stamp; // the last tap press
    float tap_tempos[3];       // BPM
    int tap_count;             // stored tempos + 1 once a series has started
    uint8_t tap_reset;         // the next press starts a series
    uint8_t tap_pressed;
    DirectParameter modulator; // "tempo_modulator", id 10, octaves
} t_transport;

// Derives the half period: at 44,100 Hz and 120 BPM it is 30 x 44100 / 28800 = 45.9375 samples.
// Raising changed makes a synchronised clock return to the host's tempo at its next block,
// whatever was set here. The sample rate must be current before the call.
static void transport_set_tempo(t_transport *x, float bpm)
{
    x->tempo = bpm;
    x->half_period = 30.0f * x->sample_rate / (bpm * 240.0f);
    x->changed = 1;
}

// The modulator counts in octaves: with a base of 120, a value of 1 gives about 240 and -1 about
// 60.
static void transport_apply_modulation(t_transport *x)
{
    transport_set_tempo(x, x->base_tempo * fast_exp2(x->modulator.value));
}

// The part after the decimal point, such as 0.5 for 120.5. The negated comparison also catches
// NaN, which then yields 0.
static float transport_fraction(float tempo)
{
    // Every float from 2^23 up is whole; beyond the int range the difference would be garbage.
    if (!(fabsf(tempo) < 8388608.0f))
        return 0.0f;
    return tempo - (float)parameter_math::truncToInt(tempo);
}

// The tenths digit, rounded: what id 3 answers.
static int transport_tenths(float tempo)
{
    // A tenth is often stored slightly low: 120.7 gives about 6.99997, which truncates to 6, and
    // the remainder above 0.499 lifts it to 7. For 120.96 the digit rounds to 10 and wraps to 0,
    // while transport_whole answers 121.
    const float tenths = transport_fraction(tempo) * 10.0f;
    const int whole = parameter_math::truncToInt(tenths);
    return (whole + (tenths - (float)whole > 0.499f ? 1 : 0)) % 10;
}

// The whole beats, a fraction above 0.9499 counting as the next one.
static int transport_whole(float tempo)
{
    // The threshold matches the wrap of the tenths digit, so both ids together read 120.96 as
    // 121.0 and not as 120.0. Change the two limits together.
    const int whole = parameter_math::truncToInt(tempo);
    return transport_fraction(tempo) > 0.9499f ? whole + 1 : whole;
}

// Does nothing unless the module's saved field is set and a listener is attached.
static void transport_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

static void transport_notify_parameters(t_module *m)
{
    for (int id :
         {SYNC_PARAM, SYNC_RESTORE_PARAM, TEMPO_WHOLE_PARAM, TEMPO_TENTHS_PARAM, RUN_PARAM})
        transport_report(m, id);
}

static bool transport_source_syncs(const t_transport *x)
{
    return x->sync != nullptr && x->sync->canSync();
}

// Switching on either takes effect at once or leaves a request that transport_handle_message
// fulfils when a capable host arrives. Switching off with id 9 returns to the modulated base
// tempo; with id 4 the clock keeps the host's last tempo until something sets it again.
static void transport_set_sync(t_transport *x, float v, bool restore)
{
    if (v >= 1.0f)
    {
        const bool can = transport_source_syncs(x);
        x->synced = can ? 1 : 0;
        x->sync_requested = can ? 0 : 1;
    }
    else
    {
        x->synced = 0;
        x->sync_requested = 0;
        if (restore)
            transport_apply_modulation(x);
    }
    // Without this, a host whose tempo and play state equal the last ones taken would not be
    // adopted at the next block.
    x->changed = 1;
    transport_report(&x->module, TEMPO_WHOLE_PARAM);
    transport_report(&x->module, TEMPO_TENTHS_PARAM);
}

// A press after a release adds the tempo of the interval since the previous press. The first press
// of a series only starts the timing, so presses 0.5 s apart store 120 from the second one on. A
// repeated positive value without a release is ignored.
static void transport_tap(t_transport *x, float v)
{
    if (v > 0.0f)
    {
        if (x->tap_pressed != 0)
            return;
        x->tap_pressed = 1;
        // Read the elapsed time before stamping again, or the interval is lost. More than 2 s
        // starts a new series, so tempos below 30 BPM cannot be tapped.
        const double e = clock_elapsed_seconds(x->time_stamp);
        clock_stamp(x->time_stamp);
        if (e > 2.0 || x->tap_reset != 0)
        {
            x->tap_reset = 0;
            x->tap_tempos[0] = x->tap_tempos[1] = x->tap_tempos[2] = 0.0f;
            x->tap_count = 1;
        }
        else
        {
            const float t = (float)(60.0 / e);
            // A count of 4 means all three slots are full: the oldest tempo drops out and the
            // newest goes last.
            if (x->tap_count >= 4)
            {
                x->tap_tempos[0] = x->tap_tempos[1];
                x->tap_tempos[1] = x->tap_tempos[2];
                x->tap_tempos[2] = t;
            }
            else if (x->tap_count >= 1)
                x->tap_tempos[x->tap_count++ - 1] = t;
            else
            {
                x->tap_tempos[0] = t;
                x->tap_count = 2;
            }
        }
        x->tap_pending = 1;
    }
    else
    {
        x->tap_pressed = 0;
        // The stamp dates from the press, so this measures how long it was held.
        if (clock_elapsed_seconds(x->time_stamp) > 1.0)
            x->tap_reset = 1; // a long press: the next press starts a new series
    }
}

// Averages the tempos, not the intervals: 120, 120 and 100 give about 113.3. With no interval
// stored yet it answers the running tempo.
static float transport_tap_average(const t_transport *x)
{
    if (x->tap_count < 2)
        return x->tempo;
    const int stored = x->tap_count - 1 < 3 ? x->tap_count - 1 : 3;
    float sum = 0.0f;
    for (int i = 0; i < stored; ++i)
        sum += x->tap_tempos[i];
    const float average = sum / (float)stored;
    return average > 999.9f ? 999.9f : (average < 0.0f ? 0.0f : average);
}

static int transport_set_parameter(t_module *m, t_message *message)
{
    t_transport *x = (t_transport *)m;
    float v = 0.0f;
    if (message->kind == MESSAGE_MIDI_INT)
        v = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT || message->kind == MESSAGE_VALUE)
        v = message->value.f;
    switch (message->id)
    {
        case TEMPO_WHOLE_PARAM:
            // Replaces the whole beats and keeps the tenths of the running tempo: at 120.5 a value
            // of 127 gives 128.5.
            x->base_tempo = v + 1.0f + (float)transport_tenths(x->tempo) * 0.1f;
            transport_set_tempo(x, x->base_tempo);
            break;
        case TEMPO_TENTHS_PARAM:
            // The counterpart: at 128.3 a value of 5 gives 128.5.
            x->base_tempo = v * 0.1f + (float)transport_whole(x->tempo);
            transport_set_tempo(x, x->base_tempo);
            break;
        case SYNC_PARAM:
        case SYNC_RESTORE_PARAM:
            transport_set_sync(x, v, message->id == SYNC_RESTORE_PARAM);
            break;
        case RUN_PARAM:
            x->running = v > 0.0f ? 1 : 0;
            transport_report(m, RUN_PARAM);
            break;
        case STOP_PARAM:
            // Stopping ignores the value and arms the reset pulse; RUN_PARAM changes only the
            // gate.
            x->running = 0;
            x->reset_due = 1;
            transport_report(m, RUN_PARAM);
            transport_report(m, STOP_PARAM);
            break;
        case TEMPO_PARAM:
            // Other message kinds are accepted for this id but change nothing.
            if (message->kind == MESSAGE_VALUE)
            {
                x->base_tempo = v;
                transport_apply_modulation(x);
            }
            break;
        case TAP_PARAM:
            if (x->synced == 0)
                transport_tap(x, v);
            break;
        default:
            return module_set_parameter_default(m, message);
    }
    return 0;
}

static int transport_get_parameter(t_module *m, int id, t_message *out)
{
    t_transport *x = (t_transport *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    switch (id)
    {
        case TEMPO_WHOLE_PARAM:
        {
            const int whole = transport_whole(x->tempo);
            // Undoes the + 1 of the setter, so 120.5 answers 119 here; the test keeps the
            // subtraction from overflowing.
            out->value.i = whole > INT_MIN ? whole - 1 : INT_MIN;
            return 0;
        }
        case TEMPO_TENTHS_PARAM:
            out->value.i = transport_tenths(x->tempo);
            return 0;
        case SYNC_PARAM:
        case SYNC_RESTORE_PARAM:
            // A request still waiting for a host also reads as on.
            out->value.i = x->synced != 0 || x->sync_requested != 0 ? 1 : 0;
            return 0;
        case RUN_PARAM:
            out->value.i = x->running;
            return 0;
        case TEMPO_PARAM:
            out->kind = MESSAGE_VALUE;
            out->value.f = x->tempo;
            return 0;
        case TAP_AVERAGE_PARAM:
            out->kind = MESSAGE_MIDI_FLOAT;
            out->value.f = transport_tap_average(x);
            return 0;
        default:
            return 1;
    }
}

// Takes over the host's play state and tempo, the modulator still applying on top. The early
// return keeps unchanged blocks from sending reports.
static void transport_follow_host(t_transport *x)
{
    const TempoInfo &host = x->sync->current;
    const uint8_t playing = host.playing != 0 ? 1 : 0;
    if (x->changed == 0 && playing == x->host_playing && host.tempo == x->host_tempo)
        return;
    // Only the step from stopped to playing arms the reset, so host_playing must still hold the
    // old state here.
    if (x->host_playing == 0 && playing != 0)
        x->reset_due = 1;
    x->running = playing;
    transport_set_tempo(x, host.tempo * fast_exp2(x->modulator.value));
    // Must follow transport_set_tempo, which raises the flag; otherwise every synchronised block
    // would take over and report again.
    x->changed = 0;
    transport_notify_parameters(&x->module);
    x->host_playing = playing;
    x->host_tempo = host.tempo;
    x->host_position = host.position;
}

static void transport_process(t_module *m, int n)
{
    t_transport *x = (t_transport *)m;
    // Comes before half_period is read, so a new host tempo already applies to this block.
    if (x->synced != 0 && x->sync != nullptr)
        transport_follow_host(x);
    if (x->tap_pending != 0)
    {
        x->tap_pending = 0;
        transport_report(m, TAP_AVERAGE_PARAM);
    }
    if (n <= 0)
        return;
    float *clock = module_output(m, 1);
    float *gate = module_output(m, 2);
    float *reset = module_output(m, 3);
    const float half = x->half_period;
    float accumulator = x->accumulator;
    float level = x->clock_level;
    for (int i = 0; i < n; ++i)
    {
        accumulator += 1.0f;
        if (accumulator > half)
        {
            // Subtracting instead of clearing keeps the fraction, so the clock does not drift.
            // With 45.9375 the half waves last 46 samples, and one in sixteen lasts 45.
            accumulator -= half;
            level = level == 1.0f ? 0.0f : 1.0f;
        }
        clock[i] = level;
    }
    x->accumulator = accumulator;
    x->clock_level = level;
    // The square wave runs on while stopped; only this gate tells the two states apart, and it
    // changes at block starts.
    const float run = x->running != 0 ? 1.0f : 0.0f;
    for (int i = 0; i < n; ++i)
        gate[i] = run;
    memset(reset, 0, (size_t)n * sizeof(float));
    if (x->reset_due != 0)
        reset[0] = 1.0f;
    // Several requests before a block merge into one pulse. An empty block returns earlier and
    // leaves the request pending.
    x->reset_due = 0;
}

static int transport_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_transport *x = (t_transport *)m;
    state_write_float(out, indent, " tempo       ", x->tempo);
    state_write_int(out, indent, " sync_on_off ", x->synced != 0 || x->sync_requested != 0);
    return 0;
}

// A tempo that does not parse leaves the current one in place. Saved synchronisation becomes a
// request if no capable host is attached yet.
static int transport_load_state(t_module *m, std::istream &in)
{
    t_transport *x = (t_transport *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "tempo") == 0)
        {
            float tempo = 0.0f;
            if (state_value_float(value, &tempo))
            {
                x->base_tempo = tempo;
                transport_set_tempo(x, tempo);
            }
        }
        else if (strcmp(name, "sync_on_off") == 0)
        {
            int on = 0;
            state_value_int(value, &on);
            x->synced = 0;
            x->sync_requested = 0;
            if (on >= 1 && transport_source_syncs(x))
            {
                x->synced = 1;
                x->changed = 1;
            }
            else if (on >= 1)
                x->sync_requested = 1;
        }
    }
    if (m->saved != 0)
        transport_notify_parameters(m);
    return 0;
}

static void transport_destroy(t_module *m)
{
    t_transport *x = (t_transport *)m;
    // The stamp is a separate allocation. The modulator was built in place, so its destructor is
    // called by hand; the sync port is not ours to free.
    free(x->time_stamp);
    x->modulator.~DirectParameter();
}

static void transport_set_sample_rate(t_module *m, int rate)
{
    t_transport *x = (t_transport *)m;
    x->sample_rate = (float)rate;
    // Applying the modulation raises the flag as a side effect, so its old value is kept. The half
    // period has to be redone for the new rate: 120 BPM at 48,000 Hz takes 50 samples.
    const uint8_t changed = x->changed;
    transport_apply_modulation(x);
    // While synchronised the host's tempo is taken over again at the next block; otherwise the
    // clock would run at the base tempo until the host changes.
    x->changed = x->synced != 0 ? 1 : changed;
}

// While synchronised, this briefly sets the modulated base tempo, and the next block replaces it
// with the modulated host tempo.
static void transport_parameter_changed(t_module *m, int id, intptr_t)
{
    if (id == MODULATOR_PARAM)
        transport_apply_modulation((t_transport *)m);
}

static int transport_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_HOST_SYNC;
}

static int transport_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_HOST_SYNC)
        return 0;
    t_transport *x = (t_transport *)m;
    va_list args;
    va_start(args, kind);
    x->sync = setup_read_host_sync(args);
    va_end(args);
    // Fulfils a request made before the host was there, from a message or from loaded state.
    if (x->sync_requested != 0 && transport_source_syncs(x))
    {
        x->synced = 1;
        x->changed = 1;
        x->sync_requested = 0;
    }
    return 1;
}

t_module *create_transport(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_transport *x = (t_transport *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // Allocated before the module is initialised, so a failure here has only the bare block to
    // free.
    x->time_stamp = (t_clock_stamp *)malloc(sizeof(t_clock_stamp));
    if (x->time_stamp == nullptr)
    {
        free(x);
        return nullptr;
    }
    clock_stamp(x->time_stamp);
    module_init(&x->module, 0, 3);
    // calloc gives only zeroed memory; the parameter object needs its constructor before its
    // fields are set below.
    new (&x->modulator) DirectParameter();
    x->module.destroy = transport_destroy;
    x->sample_rate = sample_rate;
    x->tempo = x->base_tempo = 120.0f;
    x->half_period = sample_rate * 0.0010416667f; // 30 x rate / (120 x 240)
    x->changed = 1;
    // Makes the first press start a series instead of measuring the time since creation.
    x->tap_reset = 1;
    x->host_tempo = 120.0f;
    x->module.process = transport_process;
    x->module.set_parameter = transport_set_parameter;
    x->module.get_parameter = transport_get_parameter;
    x->module.save_state = transport_save_state;
    x->module.load_state = transport_load_state;
    x->module.set_sample_rate = transport_set_sample_rate;
    x->module.parameter_changed = transport_parameter_changed;
    x->module.accepts_message = transport_accepts_message;
    x->module.handle_message = transport_handle_message;
    x->modulator.index = MODULATOR_PARAM;
    x->modulator.name = "tempo_modulator";
    x->modulator.minimum = -1.7e38f;
    x->modulator.maximum = 1.7e38f;
    module_add_parameter(&x->module, &x->modulator, 0);
    module_set_names(&x->module, "transport", name);
    return &x->module;
}
