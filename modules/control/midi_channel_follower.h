// The channel part of the modules that read one channel state of the graph's MIDI bus: the bus,
// the channel and whether it follows the bus's own channel, with the message callbacks that keep
// them. A record starts with t_midi_channel_module so the callbacks can be shared.
#pragma once

#include "modular/midi_bus.h"
#include "modular/module.h"

#include <stdint.h>

typedef struct t_midi_channel_module
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_midi_bus *bus; // not owned; null until the graph hands it
    float sample_rate;
    uint8_t follow_bus; // take the bus's channel (16: its omni state) at every hand-over
    int channel;        // 0-based; 16 is the omni state
} t_midi_channel_module;

// The creation text "%f %d %d %63s" (rate, buffer-size field, channel 0..16, name) into the
// record and name; a channel of 1 with a buffer-size field other than 1 follows the bus. False
// when the text cannot be read or the channel is out of range.
bool midi_channel_module_scan(t_midi_channel_module *x, const char *text, char name[64]);
// Installs accepts_message, handle_message, get_midi_channel and set_midi_channel.
void midi_channel_module_bind(t_module *m);
// The channel state the module reads, or null before a bus is handed.
const t_midi_channel_state *midi_channel_module_state(const t_midi_channel_module *x);
