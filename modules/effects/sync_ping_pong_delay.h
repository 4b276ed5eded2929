// Sync ping-pong delay: a stereo delay whose lines feed each other through one-pole low-passes;
// its length is a free time or a tempo division measured from clock pulses.
//   inputs: 1 clock (high from 0.1 up), 2 left, 3 right; outputs: 1 left, 2 right
// The type's creator gives each module lines of its own; the effect rack builds its delays on one
// pair of lines that it lends them, from C++ only.
#pragma once

#include "modular/module.h"
#include "modules/dsp/written_pages.h"

#include <stdint.h>

// Floats per line for a sample rate: at least 43.69 s, more than the longest delay (40 s).
int sync_ping_pong_delay_line_length(float sampleRate);

// A delay on two zero-filled lines of `lineLength` floats each (a power of two). With `ownsLines`
// the lines come from zeroed_reservation_alloc and the module releases both when it is destroyed;
// otherwise they stay the caller's, who keeps them until the module is freed, and `lentWritten`
// (tracking lineLength floats) holds the pages that every delay on them shares: marked where one
// plays in them, zeroed and forgotten when one empties them (so a reset writes only over what
// was played into). A missing line or page marks or a length that is not a power of two gives no
// module, and the lines stay the caller's.
t_module *build_sync_ping_pong_delay(const char *name, float sampleRate, float *leftLine,
                                     float *rightLine, int lineLength, bool ownsLines,
                                     t_written_pages *lentWritten);
