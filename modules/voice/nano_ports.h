// The control ports of the multimode filters' engines: ControlSmoother in glide mode 0 that
// follow their own target, so a value handed in is taken whole at the next update.
#pragma once

#include "parameters/ControlSmoother.h"

#include <math.h>

inline void nano_port_init(ControlSmoother &port, const char *name, float minimum, float maximum,
                           float initial)
{
    port.portName = name;
    port.minimum = minimum;
    port.maximum = maximum;
    port.mode = ControlSmoother::Immediate;
    port.current = initial;
    port.target = initial;
    port.dirty = true;
    port.source = &port.target;
}

// An ordered comparison, so a NaN never replaces the target; the range clamps the rest.
inline void nano_port_set(ControlSmoother &port, float value)
{
    if (value < port.target || value > port.target)
        port.target =
            value < port.minimum ? port.minimum : (value > port.maximum ? port.maximum : value);
}

inline bool nano_port_moved(const ControlSmoother &port)
{
    return port.current < port.target || port.current > port.target || port.dirty;
}

// A state that is no longer finite (a NaN or infinite input reached it) stays so until a reset;
// the engines clear such states after a step so the filter recovers.
inline bool nano_states_finite(float a, float b)
{
    return isfinite(a) && isfinite(b);
}
