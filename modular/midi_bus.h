// The graph's MIDI bus: the events of the current block, and for every subscribed channel (0 to 15,
// and the omni state 16) its controller values, pitch bend, pressure, damper, the notes of the
// block and the controllers changed since the last clear. Subscriptions are reference-counted.
// A full note table drops note-ons, never a note-off that ends a note; the bus counts the losses.
#pragma once

#include "modular/MidiEventList.h"

#include <stdint.h>

#define MIDI_BUS_STATES      17
#define MIDI_BUS_OMNI        16
#define MIDI_STATE_NOTES     1024
#define MIDI_STATE_SLOTS     130 // 0-127 controllers, 128 channel pressure, 129 pitch bend's data2
#define MIDI_SLOT_PRESSURE   128
#define MIDI_SLOT_PITCH_BEND 129

typedef struct t_midi_note
{
    int32_t time;
    int32_t note;
    int32_t velocity; // 0 for note-off
} t_midi_note;

typedef struct t_midi_channel_state
{
    int32_t channel; // the index it was created for
    int32_t touched; // set by every event routed to it
    int32_t reserved;
    int32_t note_count;
    t_midi_note notes[MIDI_STATE_NOTES]; // ordered by time
    int32_t all_sound_off;
    int32_t all_sound_off_time;
    int32_t all_notes_off;
    int32_t all_notes_off_time;
    int32_t pitch; // 14-bit pitch bend, 8192 at rest
    int32_t modulation;
    int32_t after_touch;
    int32_t breath;
    int32_t damper;
    int32_t controllers[MIDI_STATE_SLOTS];
    int32_t changed[MIDI_STATE_SLOTS];
    int32_t changed_list[MIDI_STATE_SLOTS];
    int32_t changed_count;
} t_midi_channel_state;

typedef struct t_midi_bus
{
    int32_t iteration_channel;
    int32_t iteration_index;
    int32_t channel; // current channel, 0-based
    int32_t omni;
    t_midi_channel_state *states[MIDI_BUS_STATES];
    int32_t references[MIDI_BUS_STATES];
    MidiEventList events;
    int64_t dropped_notes; // note table entries lost to full tables since the bus was made
} t_midi_bus;

t_midi_bus *midi_bus_new(void);
void midi_bus_free(t_midi_bus *bus);
void midi_bus_subscribe(t_midi_bus *bus, int index);
int midi_bus_unsubscribe(t_midi_bus *bus, int index);
void midi_bus_set_channel(t_midi_bus *bus, int index);
int midi_bus_channel(const t_midi_bus *bus);
void midi_bus_set_omni(t_midi_bus *bus, int omni);
int midi_bus_omni(const t_midi_bus *bus);
// Adds the copy when given, else an event built from the raw one's time, status and data bytes.
void midi_bus_dispatch(t_midi_bus *bus, const t_midi_event *raw, const t_midi_event *copy);
void midi_bus_dispatch_raw(t_midi_bus *bus, const t_midi_event *event);
void midi_bus_clear(t_midi_bus *bus);
int midi_bus_next_controller(t_midi_bus *bus, int *channel, int *controller, int *value);

t_midi_channel_state *midi_channel_state_new(int index);
// Answers the note table entries a full table lost to the event (0 or 1): the event itself, or
// the entry it took the place of.
int midi_channel_state_dispatch(t_midi_channel_state *state, const t_midi_event *event);
void midi_channel_state_clear(t_midi_channel_state *state);
