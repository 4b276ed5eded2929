// Holder: on an armed trigger (rising or falling through 0.1, or the button) captures 4,096
// samples of the signal, from 510 samples before the trigger on, and plays the window from start to
// end in a loop, each pass followed by a 32-sample marker, like an oscilloscope's frozen trace.
//   input 1: trigger; input 2: signal; output 1: the window
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

enum
{
    TRIGGER_MODE = 1,
    ARM = 2,
    BUTTON = 3,
    LENGTH = 4,
    OFFSET = 5
};

enum
{
    RISING = 1,
    FALLING = 2,
    MANUAL = 3
};

#define HOLDER_RING    512
#define HOLDER_CAPTURE 4096
#define HOLDER_MARKER  32
#define HOLDER_ARMED   1
#define HOLDER_IDLE    2

typedef struct t_holder
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float ring[HOLDER_RING]; // the last 512 samples of the signal
    // holder_record moves both together, the read index one slot ahead of the write index. Before
    // a write, the slot at the write index holds the sample from 512 samples ago and the slot at
    // the read index the one from 511 ago.
    int32_t ring_write, ring_read;
    float capture[HOLDER_CAPTURE];
    int32_t play;   // capture index played or written
    int32_t marker; // marker samples left
    float offset;   // seconds
    float length;   // seconds
    int32_t start, end;
    int32_t capturing;
    int32_t mode;
    int32_t arm;
    int32_t button;
    float previous; // trigger input of the last sample
    int32_t saved_mode;
} t_holder;

// Played from the last entry to the first, since the process loop counts marker down: 8 zeros, 8
// ones, then 16 zeros.
static const float holder_marker[HOLDER_MARKER] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

static void holder_post(t_module *m, int id, int value)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, id, value);
}

// Start and end within the capture, start at most end: loaded or sent times of any size never
// reach past the buffer or the int range.
static void holder_window(t_holder *x)
{
    // At 48,000 Hz an offset of -0.01 s gives a shift of -480 and start 32, and offset 0 gives
    // start 512.
    const float shift = x->offset * x->sample_rate;
    // A shift that is no number fails the comparison and gives start 0, so the cast to int only
    // sees values in range.
    float start = shift > -512.0f ? shift + 512.0f : 0.0f;
    start = start < 0.0f ? 0.0f : (start > HOLDER_CAPTURE - 1 ? HOLDER_CAPTURE - 1 : start);
    x->start = (int32_t)start;
    // fminf returns 4095 when the sum is no number. With start 512 and 0.01 s at 48,000 Hz, end is
    // 992, and as playback includes the end, a pass lasts 481 samples.
    const float end = fminf(x->length * x->sample_rate + (float)x->start, 4095.0f);
    x->end = end > (float)x->start ? (int32_t)end : x->start;
}

// Decides whether this sample starts a capture. It is called only while armed, and in manual mode
// it uses up the press, so one press starts one capture at most.
static bool holder_fires(t_holder *x, float t)
{
    switch (x->mode)
    {
        case RISING:
            // Compared as doubles: a float 0.1 is slightly larger than the double 0.1 and counts
            // as above. A step from 0.05 to 0.2 fires, while a signal staying at 0.2 does not.
            return (double)t > 0.1 && (double)x->previous <= 0.1;
        case FALLING:
            return (double)t < 0.1 && (double)x->previous >= 0.1;
        case MANUAL:
            if (x->button != 1)
                return false;
            x->button = 0;
            return true;
        default:
            return false;
    }
}

// Has to run once for each sample, during playback and capture alike, or the samples before a
// trigger would have gaps.
static void holder_record(t_holder *x, float in)
{
    x->ring[x->ring_write] = in;
    x->ring_write = (x->ring_write + 1) % HOLDER_RING;
    x->ring_read = (x->ring_read + 1) % HOLDER_RING;
}

static void holder_tick(t_module *) {}

static void holder_process(t_module *m, int n)
{
    t_holder *x = (t_holder *)m;
    const float *trigger = module_input(m, 1);
    const float *in = module_input(m, 2);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
    {
        const float t = trigger[i], v = in[i];
        if (x->capturing != 0)
        {
            // The ring is read before the new sample is stored. The first read after the trigger
            // gives the sample from 510 before it, so the trigger sample itself ends up at index
            // 510.
            x->capture[x->play] = x->ring[x->ring_read];
            holder_record(x, v);
            if (x->play == HOLDER_CAPTURE - 1)
            {
                holder_post(m, BUTTON, 0);
                x->play = x->start;
                x->capturing = 0;
            }
            else
                ++x->play;
            continue;
        }
        if (x->arm == HOLDER_ARMED && holder_fires(x, t))
        {
            // Disarmed at once, so a later crossing cannot start another capture until a new arm
            // message comes.
            x->arm = HOLDER_IDLE;
            x->previous = t;
            holder_post(m, BUTTON, 1);
            holder_post(m, ARM, 0);
            holder_record(x, v);
            x->play = 0;
            x->capturing = 1;
            continue;
        }
        // Followed while idle as well, so arming in rising mode when the trigger is already high
        // waits for a new crossing.
        x->previous = t;
        if (x->marker > 0)
            out[i] = holder_marker[--x->marker];
        else
        {
            out[i] = x->capture[x->play];
            // If the window was shortened during playback, a position already past the new end
            // plays one more sample, then the marker, and then resumes from start.
            if (++x->play > x->end)
            {
                x->marker = HOLDER_MARKER;
                x->play = x->start;
            }
        }
        holder_record(x, v);
    }
}

// Also disarms and forgets a press, so an old arm cannot fire under the new mode's rule.
static void holder_select_mode(t_holder *x, int mode)
{
    x->mode = mode;
    x->arm = HOLDER_IDLE;
    x->button = 0;
}

static int holder_set_parameter(t_module *m, t_message *message)
{
    t_holder *x = (t_holder *)m;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    if (!isfinite(v))
        return 0;
    switch (message->id)
    {
        case TRIGGER_MODE:
            // 2 rising, 1 falling, 0 manual; other values change no mode.
            if (v == 2.0f || v == 1.0f || v == 0.0f)
            {
                holder_select_mode(x, v == 2.0f ? RISING : (v == 1.0f ? FALLING : MANUAL));
                x->saved_mode = x->mode;
            }
            holder_post(m, ARM, 0);
            break;
        case ARM:
            // Zero or less is ignored; disarming happens through a capture or a mode change. An
            // earlier press is dropped, so manual mode waits for one made after arming.
            if (v > 0.0f)
            {
                x->arm = HOLDER_ARMED;
                x->button = 0;
            }
            break;
        case BUTTON:
            if (v > 0.0f)
                x->button = 1;
            break;
        case LENGTH:
            // Maps v to decibels relative to one second: 0 gives -50 dB, about 0.0032 s, and 127
            // gives about -20.2 dB, or 0.097 s.
            x->length = powf(10.0f, (v * 0.234375f - 50.0f) * 0.05f);
            holder_window(x);
            break;
        case OFFSET:
            x->offset = v * 0.00015748032f - 0.01f;
            holder_window(x);
            break;
        default:
            break;
    }
    return 0;
}

static int holder_clamp_midi(float v)
{
    const int i = parameter_math::truncToInt(v);
    return i < 0 ? 0 : (i > 127 ? 127 : i);
}

static int holder_get_parameter(t_module *m, int id, t_message *out)
{
    const t_holder *x = (const t_holder *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    switch (id)
    {
        case TRIGGER_MODE:
            out->value.i = x->mode - 1;
            return 0;
        case ARM:
            return 0;
        case LENGTH:
            // Inverse of the setter, rounded by the added 0.5: 0.01 s is -40 dB, so 10 x 4.266667
            // + 0.5 = 43.17, reported as 43.
            out->value.i =
                holder_clamp_midi((log10f(x->length) * 20.0f + 50.0f) * 4.266667f + 0.5f);
            return 0;
        case OFFSET:
            out->value.i = holder_clamp_midi((0.01f + x->offset) * 6350.0f + 0.5f);
            return 0;
        default:
            return 1;
    }
}

static int holder_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_holder *x = (const t_holder *)m;
    state_write_int(out, indent, " trigger_mode ", x->saved_mode);
    state_write_int(out, indent, " arm          ", x->saved_mode);
    state_write_float(out, indent, " length       ", x->length);
    state_write_float(out, indent, " offset       ", x->offset);
    return 0;
}

static int holder_load_state(t_module *m, std::istream &in)
{
    t_holder *x = (t_holder *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    int mode = 0;
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "trigger_mode") == 0)
        {
            // A mode outside 1 to 3 is none the module knows: not taken.
            if (state_value_int(value, &mode) && mode >= RISING && mode <= MANUAL)
            {
                holder_select_mode(x, mode);
                x->saved_mode = mode;
            }
        }
        else if (strcmp(name, "length") == 0)
        {
            if (state_value_float(value, &x->length))
                holder_window(x);
        }
        else if (strcmp(name, "offset") == 0 && state_value_float(value, &x->offset))
            holder_window(x);
    }
    if (m->saved != 0 && m->listener != nullptr)
        for (int id : {TRIGGER_MODE, ARM, LENGTH, OFFSET})
            m->listener->writeQueryResult(m, id);
    return 0;
}

t_module *create_holder(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &rate, name))
        return nullptr;
    t_holder *x = (t_holder *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 1);
    x->module.tick = holder_tick;
    x->module.process = holder_process;
    x->module.set_parameter = holder_set_parameter;
    x->module.get_parameter = holder_get_parameter;
    x->module.save_state = holder_save_state;
    x->module.load_state = holder_load_state;
    module_set_names(&x->module, "holder", name);
    x->sample_rate = rate;
    // Sets the one-slot lead over the write index that holder_record then preserves.
    x->ring_read = 1;
    x->length = 0.01f;
    holder_window(x);
    // The zeroed capture is played from the start, so before the first trigger the output holds
    // zeros and the markers.
    x->play = x->start;
    x->mode = x->saved_mode = MANUAL;
    x->arm = HOLDER_IDLE;
    return &x->module;
}
