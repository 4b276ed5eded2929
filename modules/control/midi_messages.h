// Classifiers of the MIDI events the MIDI modules act on, channel ignored: note-ons (velocity above
// 0), note-offs (0x8n, or 0x9n with velocity 0), controllers and pitch bend, and the position of a
// pitch bend in -1..1.
#pragma once

#include "modular/midi_event.h"

#define MIDI_NOTE_COUNT 128

inline bool midi_is_note_on(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0x90 && e.data2 > 0;
}

inline bool midi_is_note_off(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0);
}

inline bool midi_is_controller(const t_midi_event &e, int number)
{
    return (e.status & 0xF0) == 0xB0 && e.data1 == number;
}

inline bool midi_is_pitch_bend(const t_midi_event &e)
{
    return (e.status & 0xF0) == 0xE0;
}

// Data bytes arrive unchecked from hosts: a note number beyond the 128 MIDI notes indexes no table.
inline bool midi_note_in_range(const t_midi_event &e)
{
    return e.data1 < MIDI_NOTE_COUNT;
}

// (data2 x 128 + data1 - 8192) over 8192 below the centre and over 8191 above it.
inline float midi_bend_position(const t_midi_event &e)
{
    const int offset = e.data2 * 128 + e.data1 - 8192;
    return (float)offset * (offset < 0 ? 1.0f / 8192.0f : 1.2208521e-4f);
}
