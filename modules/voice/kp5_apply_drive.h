// The KP5 filter's drive stage: kind 1 to 6 of the voice filters' drive curves rewrite the count
// samples in place; 0, 7 and any other kind leave them.
#pragma once

#include "modules/dsp/filter_drive.h"

#include <limits.h>

inline void kp5_apply_drive(int kind, float *samples, unsigned count)
{
    filter_drive(kind, samples, count > (unsigned)INT_MAX ? INT_MAX : (int)count);
}
