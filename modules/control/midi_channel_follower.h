// The channel part of the modules that read one channel state of the graph's MIDI bus: the bus,
// the channel and whether it follows the bus's own channel, with the message callbacks that keep
// them. A record starts with t_midi_channel_module so the callbacks can be shared.
#pragma once

#include "modular/midi_bus.h"
#include "modular/module.h"
#include "modular/setup_messages.h"

#include <stdint.h>

typedef struct t_midi_channel_module
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_midi_bus *bus; // not owned; null until the graph hands it
    float sample_rate;
    uint8_t follow_bus; // take the bus's channel (16: its omni state) at every hand-over
    int channel;        // 0-based; 16 is the omni state
    int event_index;    // next note event of the channel state; 0 at every hand-over
    int32_t time;       // sample position within the chunk; the hand-over's time
} t_midi_channel_module;

// The channel rule of the creation texts: channel 0 follows the bus, and so does 1 when the
// buffer-size field is not 1 (the graph writes 1024 there); c > 0 is stored as c - 1. False for a
// channel outside 0..16.
bool midi_channel_module_rule(t_midi_channel_module *x, int buffer_size, int channel);

// The creation text "%f %d %d %63s" (rate, buffer-size field, channel 0..16, name) into the
// record and name; a channel of 1 with a buffer-size field other than 1 follows the bus. False
// when the text cannot be read or the channel is out of range.
bool midi_channel_module_scan(t_midi_channel_module *x, const char *text, char name[64]);
// Installs accepts_message, handle_message, get_midi_channel and set_midi_channel; the old
// channel keeps its subscription when another is set.
void midi_channel_module_bind(t_module *m);
// Setup message 0: the bus, the channel it makes a following module read, the event index and
// the time restarted.
void midi_channel_module_hand_over(t_midi_channel_module *x, const t_midi_in_setup &setup);
// The channel state the module reads, or null before a bus is handed.
const t_midi_channel_state *midi_channel_module_state(const t_midi_channel_module *x);
