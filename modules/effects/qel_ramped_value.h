// The change tracking shared by the QEL effect stages: a value that glides over 400 control ticks
// towards each new target (or snaps to it), with the value last taken into use beside it.
#pragma once

#include "modules/dsp/smooth_var.h"

#define QEL_RAMP_STEPS     400 // control ticks per glide
#define QEL_CONTROL_PERIOD 9   // countdown between control ticks: one every 10 samples

typedef struct t_qel_ramped_value
{
    t_smooth_var ramp;
    float used; // the value the derived coefficients were last computed from
} t_qel_ramped_value;

// Snap: current and target jump to v; otherwise a 400-step glide starts (or any ramp stops when v
// is where the ramp stands).
inline void qel_ramped_retarget(t_qel_ramped_value *x, float v, bool snap)
{
    x->ramp.rampLength = QEL_RAMP_STEPS;
    if (snap)
    {
        x->ramp.current = x->ramp.target = v;
        x->ramp.remaining = 0;
        return;
    }
    x->ramp.rampTo(v);
}

// One control tick: steps the ramp and takes the new value into use; true when the value in use
// moved (or `force` asks for a full recomputation).
inline bool qel_ramped_tick(t_qel_ramped_value *x, bool force)
{
    x->ramp.step();
    const bool moved = force || x->ramp.current != x->used;
    x->used = x->ramp.current;
    return moved;
}

// v held to [low, high]; a value that is no number takes the low end, so it never reaches a
// filter's state.
inline float qel_clamp(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}
