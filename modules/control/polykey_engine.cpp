/*
 * Turns the notes of a MIDI channel into gate, pitch and optional velocity buffers for each voice.
 * A block first carries out a waiting reset or all-notes-off, then collects its notes into a timed
 * list with a voice for each, and then renders voice by voice. Touched voices replay their events
 * sample by sample, while the others reuse or extend the constant values already in their buffers.
 * That reuse relies on the buffers keeping their contents between blocks, so a change to a voice
 * must mark it touched or clear its steady flag. Parameters and saved state live in the shared key
 * settings.
 */
#include "modules/control/polykey_engine.h"

#include "modular/OptimalVoiceAgeManager.h"
#include "modular/signals.h"
#include "modular/t_VoiceAllocator.h"
#include "modules/control/classic_keyboard_settings.h"
#include "modules/control/classic_poly_keyboard.h"

#include <new>
#include <stdlib.h>

#define POLYKEY_VOICES 32 // voice records held

typedef t_VoiceAllocator<OptimalVoiceAgeManager> t_polykey_allocator;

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

typedef struct t_polykey_event
{
    uint32_t time;
    int note;
    int velocity; // 0: note-off
    int voice;
} t_polykey_event;

typedef struct t_polykey
{
    t_classic_poly poly; // first: the engine header and what the classic keyboards share
    t_poly_voice voices[POLYKEY_VOICES];
    t_classic_key_settings settings;
    t_polykey_allocator *allocator;
    uint8_t reset_pending;
    int event_count;
    // Must stand in ascending time, because the rendering cursor stops at the first event that
    // lies in the future.
    t_polykey_event events[CLASSIC_POLY_BLOCK_NOTES];
} t_polykey;

static void polykey_tick(t_module *) {}

static void polykey_collect(t_polykey *x, const t_midi_channel_state *state, int n)
{
    x->event_count = 0;
    t_midi_note note;
    uint32_t t = 0;
    while (classic_poly_next_note(&x->poly, state, n, &note, &t))
        if (x->event_count < CLASSIC_POLY_BLOCK_NOTES)
        {
            const int voice = classic_poly_take_note(&x->poly, x->allocator, note);
            x->events[x->event_count++] = {t, note.note, note.velocity, voice};
        }
}

// A note-off only closes the gate. Pitch and velocity stay, so the outputs go on holding the
// released note's values.
static void polykey_start(t_polykey *x, t_poly_voice *voice, const t_polykey_event &event)
{
    voice->gate = 0.0f;
    if (event.velocity == 0)
        return;
    voice->note = event.note;
    // Holds the gate output at 0 for a moment although the gate is already 1. Without it, a note
    // on a voice that is still sounding would give no new rising edge.
    voice->retrigger = CLASSIC_POLY_RETRIGGER;
    voice->pitch = classic_key_pitch(&x->settings, event.note);
    voice->gate = 1.0f;
    voice->velocity = classic_key_velocity(x->settings.velocity_curve, event.velocity);
}

// vel is null for the type without a velocity output.
static void polykey_touched_voice(t_polykey *x, int v, float *g, float *p, float *vel, int n)
{
    t_poly_voice *voice = &x->voices[v];
    // Event times count on the channel's clock, not from the block start: with a start of 1000, an
    // event at 1010 takes effect at sample 10.
    const uint32_t start = (uint32_t)x->poly.channel.time;
    int next = 0;
    for (int k = 0; k < n; ++k)
    {
        // Steps over other voices' events too, or the cursor would stick at them. Events that fall
        // on the same sample apply in order, so the last one wins.
        for (; next < x->event_count && x->events[next].time <= start + (uint32_t)k; ++next)
            if (x->events[next].voice == v)
                polykey_start(x, voice, x->events[next]);
        if (voice->retrigger < 1)
            g[k] = voice->gate;
        else
        {
            g[k] = 0.0f;
            --voice->retrigger;
        }
        p[k] = voice->pitch;
        if (vel != nullptr)
            vel[k] = voice->velocity;
    }
    // The buffers may now change within the block, so the next quiet block has to write them
    // afresh.
    voice->steady = 0;
}

static void polykey_quiet_voice(t_poly_voice *voice, float *g, float *p, float *vel, int n)
{
    int k = 0;
    // Only samples beyond the constant part need writing: after 64 steady samples a block of 64
    // returns at once, and one of 128 fills 64 to 127.
    if (voice->steady)
    {
        if (voice->steady_length >= n)
            return;
        k = voice->steady_length;
    }
    // Continues a gate hold that the last block cut short: a note at sample 60 of 64 has used 4 of
    // its 16 zeros and leaves 12. Such a gate buffer is not constant, so the voice does not become
    // steady yet.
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
    for (int i = k; i < n; ++i)
        g[i] = voice->gate;
    for (int i = k; i < n; ++i)
        p[i] = voice->pitch;
    for (int i = k; vel != nullptr && i < n; ++i)
        vel[i] = voice->velocity;
}

static void polykey_process(t_module *m, int n)
{
    t_polykey *x = (t_polykey *)m;
    t_classic_poly *poly = &x->poly;
    const t_midi_channel_state *state = nullptr;
    // Returning here leaves reset_pending set, so the reset waits for the next block that does
    // begin.
    if (!classic_poly_begin(poly, n, &state))
        return;
    if ((state != nullptr && state->all_notes_off == 1) || x->reset_pending)
    {
        for (int v = 0; v < poly->voice_count; ++v)
        {
            x->voices[v].gate = 0.0f;
            // Without this mark a steady voice would skip its buffers and its gate would stay
            // open. The clearing precedes the collecting, so notes of this same block can still
            // sound.
            poly->touched[v] = 1;
        }
        x->allocator->allNotesOff();
        x->reset_pending = 0;
    }
    polykey_collect(x, state, n);
    const int stride = poly->stride;
    for (int v = 0; v < poly->voice_count; ++v)
    {
        float *g = module_output(m, stride * v + 1);
        float *p = module_output(m, stride * v + 2);
        float *vel = x->settings.has_velocity ? module_output(m, stride * v + 3) : nullptr;
        if (poly->touched[v])
            polykey_touched_voice(x, v, g, p, vel, n);
        else
            polykey_quiet_voice(&x->voices[v], g, p, vel, n);
    }
    // Dropping the flags makes quiet voices rewrite their buffers next time instead of returning
    // early with the present contents.
    if (classic_poly_end(poly, state, n))
        for (int v = 0; v < poly->voice_count; ++v)
            x->voices[v].steady = 0;
}

static int polykey_set_parameter(t_module *m, t_message *message)
{
    float v = 0.0f;
    if (classic_key_message_value(message, &v))
        classic_key_settings_set(&((t_polykey *)m)->settings, message->id, v);
    return 0;
}

static int polykey_get_parameter(t_module *m, int id, t_message *reply)
{
    return classic_key_settings_query(m, &((const t_polykey *)m)->settings, id, reply);
}

static int polykey_save_state(t_module *m, std::ostream &out, const char *indent)
{
    classic_key_settings_save(&((const t_polykey *)m)->settings, out, indent);
    return 0;
}

static int polykey_load_state(t_module *m, std::istream &in)
{
    classic_key_settings_load(&((t_polykey *)m)->settings, m, in);
    return 0;
}

static void polykey_destroy(t_module *m)
{
    t_polykey *x = (t_polykey *)m;
    delete x->allocator;
    x->allocator = nullptr;
}

static void polykey_reset(t_module *m)
{
    ((t_polykey *)m)->reset_pending = 1;
}

t_module *polykey_engine_create(const char *text, bool velocity, const char *type_name)
{
    t_keyboard_text t;
    if (!classic_poly_read_text(text, POLYKEY_VOICES, &t))
        return nullptr;
    t_polykey *x = (t_polykey *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // The nothrow form reports failure as null, so the plain block can be released by hand before
    // the module is set up.
    x->allocator = new (std::nothrow) t_polykey_allocator(t.voices, t.voices);
    if (x->allocator == nullptr)
    {
        free(x);
        return nullptr;
    }
    classic_poly_init(&x->poly, &t, velocity ? 3 : 2);
    // Zero would be a valid note number, so the cleared memory does not do for "none".
    for (t_poly_voice &voice : x->voices)
        voice.note = -1;
    classic_key_settings_init(&x->settings, velocity);
    t_module *m = &x->poly.channel.module;
    m->tick = polykey_tick;
    m->process = polykey_process;
    m->set_parameter = polykey_set_parameter;
    m->get_parameter = polykey_get_parameter;
    m->save_state = polykey_save_state;
    m->load_state = polykey_load_state;
    m->destroy = polykey_destroy;
    m->reset = polykey_reset;
    module_set_names(m, type_name, t.name);
    return m;
}
