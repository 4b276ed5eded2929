/*
 * Plays one MIDI channel as a single voice, sample by sample. Each sample moves the bend, clears
 * the slots if asked to, reads the note events that are due, chooses the sounding note and writes
 * the outputs, in that order. The slots say which notes are held; gate, pitch and velocity follow
 * from them only when events are read, and otherwise keep their values. Single ticks and blocks
 * share this path, but only blocks act on a pending reset.
 */
#include "modules/control/mono_keyboard.h"

#include "modular/signals.h"
#include "modules/control/classic_keyboard_settings.h"
#include "modules/control/midi_channel_follower.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>

#define MONO_KEYBOARD_SLOTS     4
#define MONO_KEYBOARD_GAP       16  // samples of gate 0 when another note takes over
#define MONO_KEYBOARD_BEND_RAMP 500 // samples over which the bend follows the wheel
#define MONO_KEYBOARD_OFFSET_ID 1   // writes the sample position within the chunk

// The callbacks cast the engine's t_module pointer straight to this struct, so channel has to stay
// the first member. The zeroed allocation means empty slots, a closed gate and no bend ramp.
typedef struct t_mono_keyboard
{
    t_midi_channel_module channel; // first: the engine header, bus, channel, event index, time
    t_classic_key_settings settings;
    int gap_length;
    // Samples of gate 0 still to write; the new pitch is already on the output meanwhile.
    int gap_countdown;
    float gate;
    float note_pitch; // volts, without the bend
    float velocity_out;
    float bend_current, bend_target, bend_increment;
    int bend_remaining;
    int bend_ramp_length;
    float pitch_wheel_range; // volts at full bend
    int last_note;           // survives release: the same note again sounds without a gap
    int16_t notes[MONO_KEYBOARD_SLOTS]; // 0 marks an empty slot
    // Pairs with notes by index. Clearing all notes leaves old velocities behind, so an entry
    // counts only while its note is not 0.
    int16_t velocities[MONO_KEYBOARD_SLOTS];
    uint8_t reset_flag;
} t_mono_keyboard;

// Runs once per sample. A ramp under way finishes before the wheel is read again, so a movement
// during it starts the next ramp. The last step copies the target, since repeated float additions
// could miss it and the comparison below would then start another ramp.
static void mono_keyboard_bend(t_mono_keyboard *x, int wheel)
{
    if (x->bend_remaining > 0)
    {
        if (x->bend_remaining == 1)
            x->bend_current = x->bend_target;
        else
            x->bend_current += x->bend_increment;
        --x->bend_remaining;
        return;
    }
    // With a range of 2 V, wheel 12288 gives 4096 / 8192 x 2 = 1 V; from 0 V that is 500 steps of
    // 0.002 V.
    const float c = (float)(wheel - 8192) / 8192.0f * x->pitch_wheel_range;
    x->bend_target = c;
    if (c == x->bend_current)
        return;
    if (x->bend_ramp_length <= 0)
        x->bend_current = c;
    else
    {
        x->bend_remaining = x->bend_ramp_length;
        x->bend_increment = (c - x->bend_current) / (float)x->bend_ramp_length;
    }
}

// A note-off empties the first slot holding its note; a note-on takes the first empty slot, and
// a fifth held note is dropped.
static void mono_keyboard_read(t_mono_keyboard *x, const t_midi_note &e)
{
    // The search value serves both kinds of event: the note itself for a note-off, 0 (an empty
    // slot) for a note-on. A note struck twice fills two slots and so needs two note-offs.
    const int16_t wanted = e.velocity == 0 ? (int16_t)e.note : 0;
    for (int s = 0; s < MONO_KEYBOARD_SLOTS; ++s)
        if (x->notes[s] == wanted)
        {
            x->notes[s] = e.velocity == 0 ? 0 : (int16_t)e.note;
            x->velocities[s] = (int16_t)e.velocity;
            return;
        }
}

// After the events of a sample: the highest held note sounds, a new one after the gap.
static void mono_keyboard_choose(t_mono_keyboard *x)
{
    int slot = -1;
    for (int s = 0; s < MONO_KEYBOARD_SLOTS; ++s)
        if (x->notes[s] != 0 && (slot < 0 || x->notes[s] > x->notes[slot]))
            slot = s;
    if (slot < 0)
    {
        // The pitch, velocity and last_note stay, so a release stage after the gate keeps its
        // pitch.
        x->gate = 0.0f;
        x->gap_countdown = 0;
        return;
    }
    const int h = x->notes[slot];
    // This also runs when a release uncovers a lower note. With 60 held, pressing 64 changes the
    // pitch and starts a gap of 16 samples; releasing 64 goes back to 60 with another gap.
    if (h != x->last_note)
    {
        x->last_note = h;
        x->note_pitch = classic_key_pitch(&x->settings, h);
        x->gap_countdown = x->gap_length;
    }
    x->gate = 1.0f;
    if (x->settings.has_velocity)
        x->velocity_out = classic_key_velocity(x->settings.velocity_curve, x->velocities[slot]);
}

// One sample into gate, pitch and velocity (null for the plain type).
static void mono_keyboard_sample(t_mono_keyboard *x, const t_midi_channel_state *state,
                                 bool with_reset, float *g, float *p, float *vel)
{
    t_midi_channel_module *c = &x->channel;
    bool silent = false; // the gate is 0 for this sample whatever the gap
    // Without a channel state the outputs keep their last values, a running gap counts on and the
    // clock still advances.
    if (state != nullptr)
    {
        mono_keyboard_bend(x, state->pitch);
        const bool events_left = c->event_index < state->note_count;
        if (state->all_notes_off != 0 || (with_reset && x->reset_flag))
        {
            x->gate = 0.0f;
            for (int s = 0; s < MONO_KEYBOARD_SLOTS; ++s)
                x->notes[s] = 0;
            // A gap left running would delay the gate of the next note, even a repeat of
            // last_note, which needs no gap.
            x->gap_countdown = 0;
            x->reset_flag = 0;
            silent = !events_left;
        }
        if (!silent && events_left && state->notes[c->event_index].time <= c->time)
        {
            // All events due by now are read before one choice is made, so a note-off and a
            // note-on on the same sample count as one change and no note in between sounds.
            while (c->event_index < state->note_count &&
                   state->notes[c->event_index].time <= c->time)
                mono_keyboard_read(x, state->notes[c->event_index++]);
            mono_keyboard_choose(x);
            silent = x->gate == 0.0f;
        }
    }
    if (silent)
        *g = 0.0f;
    else if (x->gap_countdown > 0)
    {
        *g = 0.0f;
        // A countdown of 16 writes 16 zeros, the first on the sample of the event itself; the gate
        // rises on the 17th sample.
        --x->gap_countdown;
    }
    else
        *g = x->gate;
    *p = x->note_pitch + x->bend_current;
    if (vel != nullptr)
        *vel = x->velocity_out;
    // The sum is unsigned because signed overflow is undefined: 2147483647 has to wrap, not trap
    // or be optimised on.
    c->time = (int32_t)((uint32_t)c->time + 1u); // id 1 may have set any position
}

static void mono_keyboard_run(t_module *m, int n, bool with_reset)
{
    t_mono_keyboard *x = (t_mono_keyboard *)m;
    const t_midi_channel_state *state = midi_channel_module_state(&x->channel);
    float *g = module_output(m, 1), *p = module_output(m, 2);
    // The plain type is created with two outputs, so output 3 may be asked for only when there is
    // a velocity.
    float *vel = x->settings.has_velocity ? module_output(m, 3) : nullptr;
    for (int i = 0; i < n; ++i)
        mono_keyboard_sample(x, state, with_reset, &g[i], &p[i],
                             vel != nullptr ? &vel[i] : nullptr);
}

static void mono_keyboard_tick(t_module *m)
{
    mono_keyboard_run(m, 1, false);
}

static void mono_keyboard_process(t_module *m, int n)
{
    mono_keyboard_run(m, n, true);
}

static int mono_keyboard_set_parameter(t_module *m, t_message *message)
{
    t_mono_keyboard *x = (t_mono_keyboard *)m;
    if (message == nullptr)
        return 0;
    // Handled before the settings, so id 1 never reaches them. A message of another kind leaves
    // the position as it was.
    if (message->id == MONO_KEYBOARD_OFFSET_ID)
    {
        if (message->kind == MESSAGE_MIDI_INT)
            x->channel.time = message->value.i;
        else if (message->kind == MESSAGE_MIDI_FLOAT)
            x->channel.time = parameter_math::truncToInt(message->value.f);
        return 0;
    }
    float v = 0.0f;
    if (classic_key_message_value(message, &v))
        classic_key_settings_set(&x->settings, message->id, v);
    return 0;
}

static int mono_keyboard_get_parameter(t_module *m, int id, t_message *reply)
{
    return classic_key_settings_query(m, &((const t_mono_keyboard *)m)->settings, id, reply);
}

// Only the settings are stored; held notes, bend and clock are not part of the state.
static int mono_keyboard_save_state(t_module *m, std::ostream &out, const char *indent)
{
    classic_key_settings_save(&((const t_mono_keyboard *)m)->settings, out, indent);
    return 0;
}

static int mono_keyboard_load_state(t_module *m, std::istream &in)
{
    classic_key_settings_load(&((t_mono_keyboard *)m)->settings, m, in);
    return 0;
}

// Only leaves a request: the next block sample that has a channel state empties the slots and
// closes the gate. Pitch, bend and last_note survive it.
static void mono_keyboard_reset(t_module *m)
{
    ((t_mono_keyboard *)m)->reset_flag = 1;
}

t_module *mono_keyboard_create(const char *text, bool velocity, const char *type_name)
{
    float rate = 0.0f, range = 0.0f;
    int handling = 0, channel = 0;
    char name[64];
    // All five fields must be read; the width 63 leaves room for the terminator in name.
    if (text == nullptr ||
        text_scan(text, "%f %d %f %d %63s", &rate, &handling, &range, &channel, name) != 5 ||
        !isfinite(range))
        return nullptr;
    t_mono_keyboard *x = (t_mono_keyboard *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // A refused channel rule ends the creation before module_init, so freeing the block is all the
    // cleanup needed.
    if (!midi_channel_module_rule(&x->channel, handling, channel))
    {
        free(x);
        return nullptr;
    }
    t_module *m = &x->channel.module;
    module_init(m, 0, velocity ? 3 : 2);
    x->channel.sample_rate = rate;
    classic_key_settings_init(&x->settings, velocity);
    x->gap_length = MONO_KEYBOARD_GAP;
    x->bend_ramp_length = MONO_KEYBOARD_BEND_RAMP;
    x->pitch_wheel_range = range;
    m->tick = mono_keyboard_tick;
    m->process = mono_keyboard_process;
    m->set_parameter = mono_keyboard_set_parameter;
    m->get_parameter = mono_keyboard_get_parameter;
    m->save_state = mono_keyboard_save_state;
    m->load_state = mono_keyboard_load_state;
    m->reset = mono_keyboard_reset;
    midi_channel_module_bind(m);
    module_set_names(m, type_name, name);
    return m;
}
