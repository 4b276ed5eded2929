// Linear ramp of a value towards a target over a fixed number of steps; owners step it once per
// sample, so `rampLength` is a number of samples (0 makes every change a jump).
#pragma once

#include <stdint.h>

typedef struct t_smooth_var
{
    float current;      // the value in use
    float target;       // where the ramp is heading
    float increment;    // added per step while remaining > 0
    int32_t remaining;  // steps left; 0 when idle
    int32_t rampLength; // steps per new ramp

    // Starts a full new ramp from wherever `current` stands. A NaN target is ignored, and a ramp
    // length below 1 jumps (a negative one would otherwise step on forever).
    void rampTo(float t)
    {
        if (t != t)
            return;
        target = t;
        if (t == current)
        {
            remaining = 0;
            return;
        }
        if (rampLength <= 0)
        {
            current = t;
            remaining = 0;
            return;
        }
        remaining = rampLength;
        increment = (t - current) / (float)rampLength;
    }

    // Advances one step; the last step assigns the target so the ramp lands exactly.
    bool step()
    {
        if (remaining <= 0)
            return false;
        if (remaining == 1)
        {
            current = target;
            remaining = 0;
            return true;
        }
        current += increment;
        --remaining;
        return true;
    }

    // Stands still at the value, with the ramp length for later changes.
    void settle(float value, int32_t length)
    {
        current = target = value;
        increment = 0.0f;
        remaining = 0;
        rampLength = length;
    }

    void snapToTarget()
    {
        current = target;
        remaining = 0;
    }

    bool isRamping() const { return current != target; }
} t_smooth_var;
