// The white-noise sample every noise source of the family draws: 0.9 - r x 1.8 / 32767 for a
// 15-bit r from the engine's random source, uniform in -0.9 to 0.9.
#pragma once

#include "modules/dsp/rand15.h"

static inline float noise_sample(void)
{
    return 0.9f - (float)rand15() * 5.4933316e-05f;
}
