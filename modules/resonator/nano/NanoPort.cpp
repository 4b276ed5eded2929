/*
 * Moves a control value towards a clamped target, one step per call. update() is the regular path:
 * latch() turns the source into the target, advance() moves current towards it, and dirty is
 * merged into the result and cleared. jump() skips the ramp but sets dirty, so the next update()
 * still reports a change.
 */
#include "modules/resonator/nano/NanoPort.h"

#include <math.h>

NanoPort::NanoPort(const NanoPort &other)
{
    *this = other;
}

NanoPort &NanoPort::operator=(const NanoPort &other)
{
    name = other.name;
    min = other.min;
    max = other.max;
    rampMode = other.rampMode;
    current = other.current;
    value = other.value;
    step = other.step;
    floor = other.floor;
    time = other.time;
    dirty = other.dirty;
    // Copying the pointer as it stands would leave this port reading a field inside other.
    source = other.source == &other.value ? &value : other.source;
    return *this;
}

void NanoPort::clear()
{
    *this = NanoPort();
}

void NanoPort::init(const char *portName, float low, float high, int32_t mode, float defaultValue)
{
    name = portName;
    min = low;
    max = high;
    rampMode = mode;
    current = defaultValue;
    value = defaultValue;
}

void NanoPort::latch(float x)
{
    // Ordered comparisons are false for a NaN, so a NaN leaves the target alone.
    if (!(x < value || x > value))
        return;
    value = x < min ? min : (x < max ? x : max);
    // A ramp from 0 to 1 with time 4 gets a step of 0.25.
    if (rampMode == kNanoRampTimedLinear)
        step = fabsf(current - value) / time;
}

bool NanoPort::advance()
{
    if (current == value)
        return false;
    const float c = current;
    float v = value;
    switch (rampMode)
    {
        case kNanoRampInteger:
            if (fabsf(v) < 8388608.0f) // beyond 2^23 every float is already whole
                v = floorf(v);
            // The floored target is stored as well: 2.5 leaves both fields at 2, so another
            // advance() without a new latch returns false.
            value = v;
            current = v;
            break;
        case kNanoRampExponential:
            if (c > v)
            {
                // Falling from 1 to 0 with step 2 and floor 0.1 gives 0.5, 0.25, 0.125, then 0,
                // because 0.0625 is below the floor. Rising from 0 has to start at the floor,
                // since multiplying 0 gets nowhere.
                const float next = c / step;
                if (v > next)
                    current = v;
                else if (v == 0.0f && next < floor)
                    current = 0.0f;
                else
                    current = next;
            }
            else if (c == 0.0f)
                current = floor;
            else
            {
                const float next = c * step;
                current = next > v ? v : next;
            }
            break;
        case kNanoRampLinear:
        case kNanoRampTimedLinear:
            if (c > v)
            {
                const float next = c - step;
                current = v > next ? v : next;
            }
            else
            {
                const float next = c + step;
                current = next > v ? v : next;
            }
            break;
        default:
            current = v;
            break;
    }
    return true;
}

bool NanoPort::update()
{
    latch(*source);
    const bool moved = advance();
    const bool changed = moved || dirty;
    dirty = false;
    return changed;
}

void NanoPort::jump()
{
    latch(*source);
    current = value;
    dirty = true;
}
