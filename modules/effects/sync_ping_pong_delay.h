// Sync ping-pong delay: a stereo delay whose lines feed each other through one-pole low-passes;
// its length is a free time or a tempo division measured from clock pulses.
//   inputs: 1 clock (high from 0.1 up), 2 left, 3 right; outputs: 1 left, 2 right
// The type's creator gives each module lines of its own; the effect rack builds its delays on one
// pair of lines that it lends them, from C++ only.
#pragma once

#include "modular/module.h"

#include <stdint.h>

// Floats per line for a sample rate: at least 43.69 s, more than the longest delay (40 s).
int sync_ping_pong_delay_line_length(float sampleRate);

// A delay on two lines of `lineLength` floats each (a power of two). With `ownsLines` the module
// frees both lines with free() when it is destroyed; otherwise they stay the caller's, who keeps
// them until the module is freed, and `lentLinesDirty` is the flag that every delay on them
// shares: set when one plays in them, cleared when one empties them (so a reset empties them
// only when they may hold signal). A missing line or flag or a length that is not a power of two
// gives no module, and the lines stay the caller's.
t_module *build_sync_ping_pong_delay(const char *name, float sampleRate, float *leftLine,
                                     float *rightLine, int lineLength, bool ownsLines,
                                     uint8_t *lentLinesDirty);
