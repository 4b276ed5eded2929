// The MIDI-bus link of the modal family's modules: the bus the graph hands over with setup kind 0
// (not owned) and the channel state it follows, 16 for omni. The sustain pedal is read through it.
#pragma once

#include <stdarg.h>

struct t_midi_bus;

typedef struct t_modal_midi_link
{
    int midi_channel; // 0 to 16
    t_midi_bus *midi_bus;
} t_modal_midi_link;

// Kind 0 takes the bus (a null bus keeps the channel) and answers 1; other kinds answer 0.
int modal_midi_link_take(t_modal_midi_link *link, int kind, va_list args);
// Kind 0 answers the 1-based channel, other kinds 0.
int modal_midi_link_accepts(const t_modal_midi_link *link, int kind);
// The followed channel's sustain pedal is down; false without a bus or a channel state.
bool modal_midi_link_pedal_down(const t_modal_midi_link *link);
