// The polyphonic keyboards polykey and polyvkey: the notes of one channel of the graph's MIDI bus
// go to voices from an optimal voice allocator; voice v gets a gate (0 or 1, held at 0 for 16
// samples when a note starts), a pitch (volts per octave, 0 V at note 60, plus the pitch bend)
// and, for polyvkey, a velocity ((velocity / 128) ^ curve). polykey writes gate 2v+1 and pitch
// 2v+2 of its 3 x voices outputs, polyvkey gate 3v+1, pitch 3v+2 and velocity 3v+3.
#pragma once

#include "modular/module.h"

// The creator of both types from "%f %d %f %d %d %63s" (rate, channel handling, pitch-wheel range,
// channel 0..16, voices, name); the voice count is clamped to 1..32.
t_module *polykey_engine_create(const char *text, bool velocity, const char *type_name);
