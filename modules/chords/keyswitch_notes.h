// Keyswitch notes: MIDI notes 0..22 are switches rather than played notes, and reach the chord
// modules on channel 8. Receivers keep their state in a 23-entry table; the keyswitch modules
// order each time stamp so that switches take effect before the notes played with them.
#pragma once

#include <stdint.h>

class MidiEventList;
struct t_midi_event;

constexpr int kKeyswitchNoteCount = 23; // notes 0..22
constexpr int kKeyswitchSeveralCleared = 23;

// Entry k is the velocity of the held keyswitch note k (0 = released). Answers the note whose
// entry changed, kKeyswitchSeveralCleared when an all-notes-off or all-sound-off cleared more
// than one, and -1 when nothing changed or the event is no channel-8 keyswitch event.
int trackChannel8Notes(uint8_t state[kKeyswitchNoteCount], const t_midi_event &event);

// Within each time stamp, moves the keyswitch note events that follow the stamp's first played
// note (note 23 or above) to just before it, in their order; everything else keeps its order.
// Works in place without allocating.
void moveLowNotesFirst(MidiEventList &list);
