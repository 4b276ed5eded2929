// Cycle-phase arithmetic of the class-based LFOs: whole cycles come off by floor, so however large
// a step is the audio thread never loops on it, and a phase that is no number restarts at 0.
#pragma once

#include <math.h>

// x with its whole cycles removed once it reaches 1; smaller values are left as they are.
static inline float lfo_phase_wrap(float x)
{
    if (x < 1.0f)
        return x;
    if (!isfinite(x))
        return 0.0f;
    x -= floorf(x);
    return x < 1.0f ? x : 0.0f;
}

// x brought into [0, 1) from either side.
static inline float lfo_phase_fold(float x)
{
    if (x >= 0.0f && x < 1.0f)
        return x;
    if (!isfinite(x))
        return 0.0f;
    x -= floorf(x);
    return x >= 0.0f && x < 1.0f ? x : 0.0f;
}

// A modulation sample that is no finite number counts as none.
static inline float lfo_finite_or_zero(float x)
{
    return isfinite(x) ? x : 0.0f;
}
