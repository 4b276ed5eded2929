// Input samples of the modal family that are no finite number count as 0, so one bad sample can
// leave no NaN in a filter's memory.
#pragma once

#include <math.h>

static inline float modal_finite(float v)
{
    return isfinite(v) ? v : 0.0f;
}
