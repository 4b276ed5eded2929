// Feedback echo: the output is the input plus the line's returning signal, and the line takes that
// output times the feedback. The length is a free time in seconds or, synchronised through the
// graph's sync port, a tempo ratio in beats, halved until it fits the 131,072-float line.
//   input 1: audio; output 1: the echo
#include "modular/CSyncInputPort.h"
#include "modular/QelGuiQueueWriter.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/effects/creators.h"
#include "parameters/TempoSyncDivisions.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"
#include "platform/zeroed_reservation.h"

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// The size must stay a power of two: the mask then wraps an index as a modulo would, so 131,072 &
// 131,071 gives 0. At 48,000 samples per second the line holds about 2.73 seconds.
#define DELAY_LINE_SIZE 131072
#define DELAY_LINE_MASK (DELAY_LINE_SIZE - 1)

enum
{
    TIME = 1,
    FEEDBACK = 2,
    ON = 3,
    SYNC_ON_OFF = 4,
    SYNC_VALUE = 5
};

// The delay is the distance from read to write, since both indices advance by one each sample.
// Changing the length later moves read and leaves write and the stored samples in place.
typedef struct t_delay
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float time;     // free delay in seconds
    float feedback; // loop gain, -1 to 1
    float *line;
    int32_t read, write;
    int32_t on; // 0: the input passes and the line fills with zeros
    CSyncInputPort *sync;
    uint8_t synced;
    float ratio; // synced length in beats
    // Set when the ratio or the rate changes or sync is switched on, so delay_follow_tempo
    // recomputes even at an unchanged tempo; cleared there once read has moved.
    uint8_t recheck;
    float last_tempo;
} t_delay;

static void delay_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

// A line position from a sample count of any size: reduced modulo the line before it is an int.
static int32_t delay_line_index(double samples)
{
    // fmod keeps the sign, and the mask then folds a negative remainder into the line: -1 becomes
    // 131,071.
    return (int32_t)(int64_t)fmod(samples, (double)DELAY_LINE_SIZE) & DELAY_LINE_MASK;
}

// A loop gain above 1 would grow the echo without end.
static float delay_hold_feedback(float f)
{
    return f > 1.0f ? 1.0f : (f < -1.0f ? -1.0f : f);
}

// Read index = trunc(write index + 131072 - time x rate - 1), formed in single precision while that
// stays finite.
static void delay_read_from_time(t_delay *x)
{
    // With a time of 0 the extra 1 leaves read one sample behind write. With write at 100, 0.5 s
    // and 48,000 Hz, f is 107,171, which is 24,001 samples behind write around the ring.
    const float f = (float)x->write + 131072.0f - x->time * x->sample_rate - 1.0f;
    x->read = delay_line_index(isfinite(f) ? (double)f
                                           : (double)x->write + 131071.0 -
                                                 (double)x->time * (double)x->sample_rate);
}

static bool delay_can_sync(const t_delay *x)
{
    return x->sync != nullptr && x->sync->canSync();
}

// A delay that is off empties its line as it goes, but stores only over a value that is not +0
// already: a line that stays silent is then only read, and its untouched pages stay out of memory.
static inline void delay_empty(float *sample)
{
    // The bits are tested because a float comparison would take -0 for 0 and leave it in the line;
    // memcpy reads them without breaking the aliasing rules.
    uint32_t bits;
    memcpy(&bits, sample, sizeof bits);
    if (bits != 0)
        *sample = 0.0f;
}

// One-sample counterpart of delay_process on the same indices. It does not look at the tempo, so a
// pending recheck waits for the next delay_process call.
static void delay_tick(t_module *m)
{
    t_delay *x = (t_delay *)m;
    const float in = module_input(m, 1)[0];
    x->read = (x->read + 1) & DELAY_LINE_MASK;
    x->write = (x->write + 1) & DELAY_LINE_MASK;
    if (x->on != 0)
    {
        const float y = in + x->line[x->read];
        module_output(m, 1)[0] = y;
        x->line[x->write] = y * x->feedback;
    }
    else
    {
        // Read keeps moving while zeros go in, so after a full delay length off, switching on
        // again brings back no old echo; a shorter pause lets the rest of it return.
        module_output(m, 1)[0] = in;
        delay_empty(&x->line[x->write]);
    }
}

// The synced length for the port's tempo; a tempo that is not a positive finite number keeps the
// old length (samples per beat would be infinite, and the halving would never end).
static void delay_follow_tempo(t_delay *x)
{
    const float tempo = x->sync->current.tempo;
    if (x->recheck == 0 && tempo == x->last_tempo)
        return;
    const double per_beat = (double)x->sample_rate / (double)tempo * 60.0;
    // A tempo of 0 has already made per_beat infinite and is caught here; the negated comparison
    // also catches NaN. Leaving early keeps recheck and last_tempo, so the next block tries again.
    if (!(tempo > 0.0f) || !isfinite(tempo) || !isfinite(per_beat))
        return;
    double c = trunc(per_beat * (double)x->ratio);
    bool halved = false;
    // At 48,000 Hz and 120 beats per minute a beat is 24,000 samples: a ratio of 8 asks for
    // 192,000, so it becomes 4 and 96,000 fit. The smaller ratio is stored, so a faster tempo
    // later does not restore the 8.
    while (c > (double)DELAY_LINE_MASK)
    {
        x->ratio *= 0.5f;
        c = trunc(per_beat * (double)x->ratio);
        halved = true;
    }
    if (halved)
        delay_report(&x->module, SYNC_VALUE);
    // Adding the line size first keeps the unsigned sum from dropping below zero. Read ends
    // exactly c samples behind write, without the extra sample of delay_read_from_time.
    x->read =
        (int32_t)(((unsigned)x->write + DELAY_LINE_SIZE - (unsigned)(int32_t)c) & DELAY_LINE_MASK);
    x->recheck = 0;
    x->last_tempo = tempo;
}

static void delay_process(t_module *m, int n)
{
    t_delay *x = (t_delay *)m;
    // This must come before read is copied to a local below, since following the tempo can move
    // it.
    if (x->synced != 0 && x->sync != nullptr)
        delay_follow_tempo(x);
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    float *line = x->line;
    int32_t read = x->read, write = x->write;
    const float feedback = x->feedback;
    for (int i = 0; i < n; ++i)
    {
        const float v = in[i];
        read = (read + 1) & DELAY_LINE_MASK;
        write = (write + 1) & DELAY_LINE_MASK;
        if (x->on != 0)
        {
            const float y = v + line[read];
            out[i] = y;
            line[write] = y * feedback;
        }
        else
        {
            out[i] = v;
            delay_empty(&line[write]);
        }
    }
    x->read = read;
    x->write = write;
}

static int delay_set_parameter(t_module *m, t_message *message)
{
    t_delay *x = (t_delay *)m;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    if (!isfinite(v))
        return 0;
    switch (message->id)
    {
        case TIME:
            if (x->synced != 0)
            {
                // While synced, TIME picks a tempo division instead of seconds and leaves the free
                // time untouched, ready for when sync goes off.
                x->ratio = qel::tempoDivisionRatios[qel::tempoDivisionFromMidi(v)];
                delay_report(m, SYNC_VALUE);
                x->recheck = 1;
            }
            else
            {
                // The square gives finer steps at short times: 64 becomes 0.5 and then 0.25 s, 127
                // about 0.98 s. delay_get_parameter undoes it with the square root.
                const double s = (double)v * 0.0078125;
                x->time = parameter_math::toFloat(s * s);
                delay_read_from_time(x);
            }
            break;
        case FEEDBACK:
            x->feedback = delay_hold_feedback(v * 0.0078125f);
            break;
        case ON:
            x->on = v != 0.0f ? 1 : 0;
            break;
        case SYNC_ON_OFF:
            if (parameter_math::truncToInt(v) < 1)
            {
                x->synced = 0;
                delay_read_from_time(x);
            }
            else if (delay_can_sync(x))
            {
                x->synced = 1;
                x->recheck = 1;
            }
            else
            {
                x->synced = 0;
                delay_report(m, SYNC_ON_OFF); // the switch shows off again
            }
            delay_report(m, TIME);
            delay_report(m, SYNC_VALUE);
            break;
        // SYNC_VALUE lands here: it can be read but not set by message, the ratio being set
        // through TIME.
        default:
            break;
    }
    return 0;
}

// Truncates, so callers with fractional values add their own rounding offset. A feedback of 1
// arrives as 128.4 and answers 127; a negative one answers 0.
static int delay_clamp_midi(double v)
{
    const int i = parameter_math::truncToInt(v);
    return i < 0 ? 0 : (i > 127 ? 127 : i);
}

static int delay_get_parameter(t_module *m, int id, t_message *out)
{
    const t_delay *x = (const t_delay *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    switch (id)
    {
        case TIME:
            out->value.i = x->synced != 0 ? delay_clamp_midi(qel::tempoDivisionToMidi(
                                                qel::nearestTempoDivision(x->ratio)))
                                          : delay_clamp_midi(sqrtf(x->time) * 128.0f + 0.5f);
            return 0;
        case FEEDBACK:
            out->value.i = delay_clamp_midi(128.0f * x->feedback + 0.4f);
            return 0;
        case ON:
            out->value.i = x->on != 0 ? 1 : 0;
            return 0;
        case SYNC_ON_OFF:
            out->value.i = x->synced;
            return 0;
        case SYNC_VALUE:
            out->value.i = delay_clamp_midi(qel::nearestTempoDivision(x->ratio));
            return 0;
        default:
            return 1;
    }
}

static int delay_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_delay *x = (const t_delay *)m;
    state_write_float(out, indent, "delay        ", x->time);
    state_write_float(out, indent, "feedback     ", x->feedback);
    state_write_int(out, indent, "on           ", x->on);
    state_write_int(out, indent, "sync_on_off  ", x->synced);
    state_write_float(out, indent, "sync_value   ", x->ratio);
    return 0;
}

static int delay_load_state(t_module *m, std::istream &in)
{
    t_delay *x = (t_delay *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float f = 0.0f;
        int i = 0;
        if (strcmp(name, "delay") == 0 && state_value_float(value, &x->time))
            delay_read_from_time(x);
        else if (strcmp(name, "feedback") == 0 && state_value_float(value, &f))
            x->feedback = delay_hold_feedback(f);
        else if (strcmp(name, "on") == 0)
            state_value_int(value, &x->on);
        else if (strcmp(name, "sync_on_off") == 0 && state_value_int(value, &i))
        {
            // Sync is restored only when the port is already known and can sync, so
            // SETUP_HOST_SYNC has to be handled before the state is loaded.
            x->synced = delay_can_sync(x) && i > 0 ? 1 : 0;
            x->recheck = 1;
        }
        else if (strcmp(name, "sync_value") == 0 && state_value_float(value, &f) && f > 0.0f)
        {
            x->ratio = f;
            x->recheck = 1;
        }
    }
    // Reports wait until the pairs are read, because the TIME answer depends on the final synced
    // and ratio.
    for (int id : {TIME, FEEDBACK, ON, SYNC_ON_OFF, SYNC_VALUE})
        delay_report(m, id);
    return 0;
}

static void delay_destroy(t_module *m)
{
    zeroed_reservation_free(((t_delay *)m)->line, DELAY_LINE_SIZE * sizeof(float));
}

static void delay_set_sample_rate(t_module *m, int rate)
{
    t_delay *x = (t_delay *)m;
    if (rate <= 0)
        return;
    // delay_read_from_time below sets the free length even when synced; recheck makes the next
    // block put the synced length back for the new rate.
    x->recheck = 1;
    x->sample_rate = (float)rate;
    delay_read_from_time(x);
}

static int delay_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_HOST_SYNC;
}

// Returns 1 when the message was taken. The port is borrowed: its pointer is kept for later blocks
// and delay_destroy does not release it, so it must stay valid while the module uses it.
static int delay_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_HOST_SYNC)
        return 0;
    va_list args;
    va_start(args, kind);
    ((t_delay *)m)->sync = setup_read_host_sync(args);
    va_end(args);
    return 1;
}

t_module *create_delay(const char *text)
{
    float rate = 0.0f, time = 0.0f, feedback = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %63s", &rate, &buffer_size, &time, &feedback, name) != 5 ||
        !(rate > 0.0f) || !isfinite(rate) || !isfinite(time) || !isfinite(feedback))
        return nullptr;
    // Zeroed memory leaves the module off, unsynced, without a port and with read at 0.
    t_delay *x = (t_delay *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    x->line = (float *)zeroed_reservation_alloc(DELAY_LINE_SIZE * sizeof(float));
    if (x->line == nullptr)
    {
        free(x);
        return nullptr;
    }
    module_init(&x->module, 1, 1);
    x->module.tick = delay_tick;
    x->module.process = delay_process;
    x->module.set_parameter = delay_set_parameter;
    x->module.get_parameter = delay_get_parameter;
    x->module.save_state = delay_save_state;
    x->module.load_state = delay_load_state;
    x->module.destroy = delay_destroy;
    x->module.set_sample_rate = delay_set_sample_rate;
    x->module.accepts_message = delay_accepts_message;
    x->module.handle_message = delay_handle_message;
    module_set_names(&x->module, "delay", name);
    x->sample_rate = rate;
    x->time = time;
    x->feedback = delay_hold_feedback(feedback);
    // Read stays at 0 and write starts ahead by the distance delay_read_from_time uses: 0.25 s at
    // 48,000 Hz gives 12,001.
    const float start = time * rate + 1.0f;
    x->write = delay_line_index(isfinite(start) ? (double)start : (double)time * (double)rate);
    x->ratio = 1.0f;
    x->recheck = 1;
    x->last_tempo = 120.0f;
    return &x->module;
}
