// The hold tracker of the keyboards: turns a block's note events and a hold switch (the sustain
// pedal, or the arpeggiator's latch) into the note-ons and note-offs that should really sound.
// Event lists hold 1,024 events; when one fills up, note-offs keep a reserve of their own so
// that no sounding note is left without its release, and what does not fit is counted.
#pragma once

#include "modular/midi_bus.h"

#include <stdint.h>

#define NOTE_EVENTS        1024 // events of one list
#define NOTE_EVENT_RESERVE 128  // of them only note-offs may take
#define NOTE_COUNT         128

// A note event is the bus's note triple: time in samples, note 0..127, velocity (0 = off).
typedef t_midi_note t_note_event;

// Appends an event when the list has room for its kind; false (and counted) when it has not.
bool note_event_append(t_note_event *events, int *count, int *dropped, int time, int note,
                       int velocity);
// Room for one more note-on.
bool note_event_room(int count);

typedef struct t_note_hold
{
    t_note_event out_events[NOTE_EVENTS];
    int out_count;
    int dropped; // events that found no room, over the tracker's life
    int last_note;
    int state[NOTE_COUNT]; // 0 off, 1 held by a key, 2 sustained by the hold switch
    int velocity[NOTE_COUNT];
    int age[NOTE_COUNT]; // samples since the note-on, up to the cap
    int held_count;
    uint8_t hold;
    float sample_rate;
    int cap; // ten seconds of samples
} t_note_hold;

void note_hold_init(t_note_hold *tracker, float sample_rate);
void note_hold_clear(t_note_hold *tracker);
// Consumes the events from *index on whose time lies before start + length (notes outside
// 0..127 are passed over) and fills the tracker's out_events; times are offsets in the chunk.
void note_hold_process(t_note_hold *tracker, bool hold, const t_note_event *events, int count,
                       int *index, int start, int length, bool flush, bool retrigger,
                       bool smoothing);
