// The monophonic keyboards with high-note priority: the notes of one channel of the graph's MIDI
// bus become a gate (output 1: 0 or 1, held at 0 for 16 samples when another note takes over), a
// pitch (output 2: volts per octave, 0 V at note 60, plus the pitch bend) and, for the velocity
// type, a velocity (output 3: (velocity / 128) ^ curve). Four notes are held at most.
#pragma once

#include "modular/module.h"

// The creator of both types: "%f %d %f %d %63s" (rate, channel handling, pitch-wheel range in
// volts, channel 0..16, name). Null for unreadable text, a range that is no finite number or a
// channel outside 0..16.
t_module *mono_keyboard_create(const char *text, bool velocity, const char *type_name);
