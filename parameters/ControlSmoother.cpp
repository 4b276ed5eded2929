/*
 * Each update first pulls and clamps the source, then moves the current value one step, so a
 * change of source acts in the same call. A step that would pass the target lands on it, which
 * lets the equality test end the glide.
 */
#include "parameters/ControlSmoother.h"

#include <math.h>

void ControlSmoother::readSource()
{
    const float v = *source;
    if (v < target || v > target) // unordered counts as equal: a NaN source is ignored
    {
        const float t = v < minimum ? minimum : (v < maximum ? v : maximum);
        // The step is fixed from the distance left when the target changes: from 0 to 1 with a
        // glideTime of 4 it is 0.25, and the fourth update arrives.
        if (mode == LinearTime)
            rate = fabsf(current - t) / glideTime;
        target = t;
    }
}

float ControlSmoother::update()
{
    readSource();
    if (current == target)
    {
        dirty = false;
        return current;
    }
    switch (mode)
    {
        case Stepped:
            // Floats of this magnitude or more have no fraction left to floor.
            if (fabsf(target) < 8388608.0f)
                target = floorf(target);
            current = target;
            break;
        case Geometric:
            if (current > target)
            {
                const float c = current / rate;
                current = c;
                // Going down from 8 to 3 with a rate of 2 gives 4, then 2, which is held at 3. A
                // target of 0 needs the floor below, since division only approaches it.
                if (target > c)
                    current = target;
                else if (target == 0.0f && c < floorValue)
                    current = 0.0f;
            }
            else if (current == 0.0f)
                current = floorValue;
            else
            {
                const float c = current * rate;
                current = c > target ? target : c;
            }
            break;
        case LinearRate:
        case LinearTime:
            if (current > target)
            {
                const float c = current - rate;
                current = c >= target ? c : target;
            }
            else
            {
                const float c = current + rate;
                current = c > target ? target : c;
            }
            break;
        default:
            current = target;
            break;
    }
    dirty = false;
    return current;
}

void ControlSmoother::jumpToTarget()
{
    readSource();
    current = target;
    // Stays set until the next update() clears it, even though the value is already at rest.
    dirty = true;
}
