// The engine's MIDI event: 12 bytes, time-stamped in samples within the current block, and the
// small classifiers of status bytes.
#pragma once

#include <stdint.h>

typedef struct t_midi_event
{
    uint32_t time;  // sample offset within the current block (or list)
    uint8_t status; // MIDI status byte
    uint8_t data1;
    uint8_t data2;
    uint8_t extra; // additional byte some producers use, 0 for plain MIDI
    int32_t value; // additional value some producers use, 0 for plain MIDI
} t_midi_event;

static_assert(sizeof(t_midi_event) == 12, "MIDI events are 12 bytes");

// 0 to 15 for channel messages (and for 0xF0 events whose data1 carries a channel), else -1.
int midi_event_channel(const t_midi_event *event);
// 0 channel message, 1 system common, 2 real time, 3 0xF0 with a channel in data1, 4 other 0xF0,
// 5 anything else.
int midi_event_kind(const t_midi_event *event);
