// Polyphonic velocity keyboard: the notes of one channel of the graph's MIDI bus become, per
// voice v, a gate (output 3v+1: 0 or 1), a pitch (3v+2: volts per octave, 0 V at note 60, plus
// the pitch bend) and a velocity (3v+3: (velocity / 128) ^ curve). Voices come from an optimal
// voice allocator; a starting voice wakes its CPU time saver.
#include "modular/OptimalVoiceAgeManager.h"
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/midi_bus.h"
#include "modular/module_parameters.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modular/t_VoiceAllocator.h"
#include "modular/time_saver.h"
#include "modules/control/creators.h"
#include "modules/dsp/rand15.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <new>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#define POLYVKEY_VOICES       32   // voice records held; the creation text is clamped to them
#define POLYVKEY_BLOCK_EVENTS 1024 // note events taken per block
#define POLYVKEY_RETRIGGER    16   // samples of gate 0 before a note sounds
#define POLYVKEY_BEND_RAMP    800  // samples over which the pitch bend follows the wheel

enum
{
    STRETCH_PARAM = 2,
    ERROR_PARAM = 3,
    VELOCITY_CURVE_PARAM = 4
};

typedef t_VoiceAllocator<OptimalVoiceAgeManager> t_polyvkey_allocator;

typedef struct t_poly_voice
{
    int note; // -1: none
    float gate;
    float pitch;
    float velocity;
    int retrigger;     // samples of gate 0 still to come
    uint8_t steady;    // the buffers still hold the voice's constant values
    int steady_length; // for that many samples
} t_poly_voice;

typedef struct t_polyvkey_event
{
    uint32_t time;
    int note;
    int velocity; // 0: note-off
    int voice;
} t_polyvkey_event;

typedef struct t_polyvkey
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    uint32_t time; // position of the block start within the chunk
    int voice_count;
    uint8_t follow_bus; // the channel follows the bus's channel or omni state
    int channel;        // 0-based; 16 is the omni state
    int event_index;    // next note event of the channel state
    t_midi_bus *bus;
    t_poly_voice voices[POLYVKEY_VOICES];
    float stretch;        // pitch per semitone relative to 1/12 V
    float error;          // volts of random pitch error per note
    float velocity_curve; // exponent of the velocity output
    float pitch_wheel_range;
    float bend_current, bend_target, bend_step;
    int bend_countdown;
    int bend_ramp;
    t_wake_link *voice_link; // the voices' time savers, from setup message 6
    t_polyvkey_allocator *allocator;
    uint8_t reset_pending;
    uint8_t touched[POLYVKEY_VOICES];
    int event_count;
    t_polyvkey_event events[POLYVKEY_BLOCK_EVENTS];
} t_polyvkey;

static void polyvkey_tick(t_module *) {}

static void polyvkey_wake_voice(t_polyvkey *x, int v)
{
    t_wake_link *link = x->voice_link;
    if (link != nullptr && link->savers != nullptr && v >= 0 && v < link->maximum)
        time_saver_wake_saver(&link->savers[v]);
}

// The channel state the keyboard reads, or null.
static t_midi_channel_state *polyvkey_state(const t_polyvkey *x)
{
    if (x->bus == nullptr || x->channel < 0 || x->channel >= MIDI_BUS_STATES)
        return nullptr;
    return x->bus->states[x->channel];
}

static void polyvkey_collect(t_polyvkey *x, const t_midi_channel_state *state, int n)
{
    x->event_count = 0;
    if (state == nullptr)
        return;
    while (x->event_index < state->note_count)
    {
        const t_midi_note &note = state->notes[x->event_index];
        // An event before the block start (the chunk began at a later offset) plays at its
        // first sample: dropping it would lose a note or leave one hanging.
        const bool early = note.time < 0 || (uint32_t)note.time < x->time;
        const uint32_t t = early ? x->time : (uint32_t)note.time;
        if (t >= x->time + (uint32_t)n)
            break;
        ++x->event_index;
        if (x->event_count >= POLYVKEY_BLOCK_EVENTS)
            continue;
        int voice;
        if (note.velocity != 0)
        {
            voice = x->allocator->noteOn(note.note);
            if (voice >= 0)
                polyvkey_wake_voice(x, voice);
        }
        else
            voice = x->allocator->noteOff(note.note);
        if (voice >= x->voice_count)
            voice = -1;
        x->events[x->event_count++] = {t, note.note, note.velocity, voice};
        if (voice >= 0)
            x->touched[voice] = 1;
    }
}

static void polyvkey_start(t_polyvkey *x, t_poly_voice *voice, const t_polyvkey_event &event)
{
    voice->gate = 0.0f;
    if (event.velocity == 0)
        return;
    voice->note = event.note;
    voice->retrigger = POLYVKEY_RETRIGGER;
    voice->pitch = (float)(event.note - 60) * x->stretch / 12.0f +
                   (float)rand15() * x->error * (1.0f / 32768.0f);
    voice->gate = 1.0f;
    voice->velocity = powf((float)event.velocity / 128.0f, x->velocity_curve);
}

static void polyvkey_touched_voice(t_polyvkey *x, int v, float *g, float *p, float *vel, int n)
{
    t_poly_voice *voice = &x->voices[v];
    int next = 0;
    for (int k = 0; k < n; ++k)
    {
        for (; next < x->event_count && x->events[next].time <= x->time + (uint32_t)k; ++next)
            if (x->events[next].voice == v)
                polyvkey_start(x, voice, x->events[next]);
        if (voice->retrigger < 1)
            g[k] = voice->gate;
        else
        {
            g[k] = 0.0f;
            --voice->retrigger;
        }
        p[k] = voice->pitch;
        vel[k] = voice->velocity;
    }
    voice->steady = 0;
}

static void polyvkey_quiet_voice(t_poly_voice *voice, float *g, float *p, float *vel, int n)
{
    int k = 0;
    if (voice->steady)
    {
        if (voice->steady_length >= n)
            return;
        k = voice->steady_length;
    }
    if (voice->retrigger != 0)
    {
        voice->steady = 0;
        voice->steady_length = 0;
        for (; k < n && voice->retrigger > 0; ++k, --voice->retrigger)
            g[k] = 0.0f;
    }
    else
    {
        voice->steady = 1;
        voice->steady_length = n;
    }
    for (; k < n; ++k)
    {
        g[k] = voice->gate;
        p[k] = voice->pitch;
        vel[k] = voice->velocity;
    }
}

static void polyvkey_bend(t_polyvkey *x, const t_midi_channel_state *state, int n)
{
    const int wheel = state != nullptr ? state->pitch : 8192;
    if (wheel == 8192 && fabsf(x->bend_current) <= 1e-10f && x->bend_target == 0.0f)
        return;
    const float target = (float)(wheel - 8192) / 8192.0f * x->pitch_wheel_range;
    if (target != x->bend_target || (x->bend_countdown == 0 && x->bend_current != target))
    {
        x->bend_target = target;
        if (x->bend_ramp <= 0)
        {
            x->bend_current = target;
            x->bend_countdown = 0;
        }
        else
        {
            x->bend_step = (target - x->bend_current) / (float)x->bend_ramp;
            x->bend_countdown = x->bend_ramp;
        }
    }
    for (int k = 0; k < n; ++k)
    {
        for (int v = 0; v < x->voice_count; ++v)
            module_output(&x->module, 3 * v + 2)[k] += x->bend_current;
        if (x->bend_countdown > 0)
        {
            --x->bend_countdown;
            x->bend_current =
                x->bend_countdown == 0 ? x->bend_target : x->bend_current + x->bend_step;
        }
    }
    for (int v = 0; v < x->voice_count; ++v)
        x->voices[v].steady = 0;
}

static void polyvkey_process(t_module *m, int n)
{
    t_polyvkey *x = (t_polyvkey *)m;
    if (x->bus == nullptr)
    {
        for (int port = 1; port <= 3 * x->voice_count; ++port)
            memset(module_output(m, port), 0, sizeof(float) * (size_t)n);
        x->time += (uint32_t)n;
        return;
    }
    const t_midi_channel_state *state = polyvkey_state(x);
    memset(x->touched, 0, sizeof x->touched);
    if ((state != nullptr && state->all_notes_off == 1) || x->reset_pending)
    {
        for (int v = 0; v < x->voice_count; ++v)
        {
            x->voices[v].gate = 0.0f;
            x->touched[v] = 1;
        }
        x->allocator->allNotesOff();
        x->reset_pending = 0;
    }
    polyvkey_collect(x, state, n);
    for (int v = 0; v < x->voice_count; ++v)
    {
        float *g = module_output(m, 3 * v + 1);
        float *p = module_output(m, 3 * v + 2);
        float *vel = module_output(m, 3 * v + 3);
        if (x->touched[v])
            polyvkey_touched_voice(x, v, g, p, vel, n);
        else
            polyvkey_quiet_voice(&x->voices[v], g, p, vel, n);
    }
    polyvkey_bend(x, state, n);
    x->time += (uint32_t)n;
}

// A parameter message's MIDI-scale value; false for the kinds that carry none.
static bool polyvkey_midi_value(const t_message *message, float *m)
{
    if (message->kind == MESSAGE_MIDI_INT)
        *m = (float)message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        *m = message->value.f;
    else
        return false;
    return true;
}

static int polyvkey_set_parameter(t_module *m, t_message *message)
{
    t_polyvkey *x = (t_polyvkey *)m;
    float v = 0.0f;
    if (message == nullptr || !polyvkey_midi_value(message, &v))
        return 0;
    switch (message->id)
    {
        case STRETCH_PARAM:
            x->stretch = 1.0f + (v - 64.0f) * 0.0003125f;
            break;
        case ERROR_PARAM:
            x->error = v * 0.02f / 127.0f;
            break;
        case VELOCITY_CURVE_PARAM:
            x->velocity_curve = (v - 64.0f) * 0.015625f + 1.0f;
            break;
        default:
            break;
    }
    return 0;
}

// The reported value of a setting; false for an id that has none.
static bool polyvkey_reported(const t_polyvkey *x, int id, int *value)
{
    switch (id)
    {
        case STRETCH_PARAM:
            *value = parameter_math::truncToInt((x->stretch - 1.0f) * 3200.0f + 64.5f);
            return true;
        case ERROR_PARAM:
            *value = parameter_math::truncToInt(6350.0f * x->error + 0.5f);
            return true;
        case VELOCITY_CURVE_PARAM:
            *value = parameter_math::truncToInt(64.0f * x->velocity_curve + 0.5f);
            return true;
        default:
            return false;
    }
}

static int polyvkey_get_parameter(t_module *m, int id, t_message *reply)
{
    const t_polyvkey *x = (const t_polyvkey *)m;
    int value = 0;
    if (reply == nullptr || !polyvkey_reported(x, id, &value))
        return 1;
    reply->kind = MESSAGE_MIDI_INT;
    reply->id = id;
    reply->module = m->index;
    reply->value.i = value;
    return 0;
}

static int polyvkey_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_polyvkey *x = (const t_polyvkey *)m;
    state_write_float(out, indent, " stretch           ", x->stretch);
    state_write_float(out, indent, " error             ", x->error);
    state_write_float(out, indent, " velocity_curve    ", x->velocity_curve);
    return 0;
}

static int polyvkey_load_state(t_module *m, std::istream &in)
{
    t_polyvkey *x = (t_polyvkey *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float *setting = strcmp(name, "stretch") == 0          ? &x->stretch
                         : strcmp(name, "error") == 0          ? &x->error
                         : strcmp(name, "velocity_curve") == 0 ? &x->velocity_curve
                                                               : nullptr;
        if (setting != nullptr)
            state_value_float(value, setting);
    }
    if (m->listener != nullptr)
        for (int id : {STRETCH_PARAM, ERROR_PARAM, VELOCITY_CURVE_PARAM})
        {
            int reported = 0;
            polyvkey_reported(x, id, &reported);
            m->listener->writeInt(m, id, reported);
        }
    return 0;
}

static void polyvkey_destroy(t_module *m)
{
    t_polyvkey *x = (t_polyvkey *)m;
    delete x->allocator;
    x->allocator = nullptr;
}

static void polyvkey_reset(t_module *m)
{
    ((t_polyvkey *)m)->reset_pending = 1;
}

static int polyvkey_accepts_message(t_module *m, int kind, ...)
{
    const t_polyvkey *x = (const t_polyvkey *)m;
    return kind == SETUP_MIDI_IN ? x->channel + 1 : 0;
}

static int polyvkey_handle_message(t_module *m, int kind, ...)
{
    t_polyvkey *x = (t_polyvkey *)m;
    va_list args;
    va_start(args, kind);
    int answer = 0;
    if (kind == SETUP_MIDI_IN)
    {
        const t_midi_in_setup setup = setup_read_midi_in(args);
        x->bus = setup.bus;
        if (x->follow_bus && x->bus != nullptr)
            x->channel = midi_bus_omni(x->bus) ? MIDI_BUS_OMNI : midi_bus_channel(x->bus);
        x->event_index = 0;
        x->time = (uint32_t)setup.time;
        answer = 1;
    }
    else if (kind == SETUP_POLY_CPU_TIME_SAVER)
    {
        x->voice_link = setup_read_poly_time_saver(args);
        answer = 1;
    }
    va_end(args);
    return answer;
}

static int polyvkey_get_midi_channel(t_module *m)
{
    return ((const t_polyvkey *)m)->channel + 1;
}

static int polyvkey_set_midi_channel(t_module *m, int channel)
{
    t_polyvkey *x = (t_polyvkey *)m;
    if (channel != x->channel + 1 && channel >= 1 && channel <= MIDI_BUS_STATES)
    {
        if (x->bus != nullptr)
            midi_bus_unsubscribe(x->bus, x->channel);
        x->channel = channel - 1;
        if (x->bus != nullptr)
            midi_bus_subscribe(x->bus, x->channel);
    }
    return 0;
}

t_module *create_polyvkey(const char *text)
{
    float rate = 0.0f, range = 0.0f;
    int buffer_size = 0, channel = 0, voices = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %d %d %63s", &rate, &buffer_size, &range, &channel, &voices,
                  name) != 6 ||
        !isfinite(range))
        return nullptr;
    if (voices < 1)
        voices = 1;
    if (voices > POLYVKEY_VOICES)
        voices = POLYVKEY_VOICES;
    t_polyvkey *x = (t_polyvkey *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    x->allocator = new (std::nothrow) t_polyvkey_allocator(voices, voices);
    if (x->allocator == nullptr)
    {
        free(x);
        return nullptr;
    }
    module_init(&x->module, 0, 3 * voices);
    x->sample_rate = rate;
    x->voice_count = voices;
    if (buffer_size != 1 && channel == 1)
        channel = 0;
    x->follow_bus = channel <= 0 ? 1 : 0;
    x->channel = channel > 0 ? (channel > MIDI_BUS_STATES ? MIDI_BUS_STATES : channel) - 1 : 0;
    for (t_poly_voice &voice : x->voices)
        voice.note = -1;
    x->stretch = 1.0f;
    x->velocity_curve = 1.0f;
    x->pitch_wheel_range = range;
    x->bend_ramp = POLYVKEY_BEND_RAMP;
    t_module *m = &x->module;
    m->tick = polyvkey_tick;
    m->process = polyvkey_process;
    m->set_parameter = polyvkey_set_parameter;
    m->get_parameter = polyvkey_get_parameter;
    m->save_state = polyvkey_save_state;
    m->load_state = polyvkey_load_state;
    m->destroy = polyvkey_destroy;
    m->reset = polyvkey_reset;
    m->accepts_message = polyvkey_accepts_message;
    m->handle_message = polyvkey_handle_message;
    m->get_midi_channel = polyvkey_get_midi_channel;
    m->set_midi_channel = polyvkey_set_midi_channel;
    module_set_names(m, "polyvkey", name);
    return m;
}
