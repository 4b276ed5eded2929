// Wrapping of a 4096-entry wavetable's read position back into [0, 4096]: one step of 4096 as a
// rule, floor arithmetic however far off, and a position that is no number starts again at 0.
#pragma once

#include <math.h>

static inline float table_phase_wrap(float p)
{
    if (p >= 0.0f && p <= 4096.0f)
        return p;
    if (!isfinite(p))
        return 0.0f;
    p -= 4096.0f * floorf(p * (1.0f / 4096.0f));
    return p >= 0.0f && p < 4096.0f ? p : 0.0f;
}
