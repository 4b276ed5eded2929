// What the pickup, gtr_amp and tone_stack do alike at their control ticks: 400-step ramps that
// a state load or a reset snaps, corners held below half the rate, and the resonant low-pass.
#pragma once

#include "modular/module.h"
#include "modules/dsp/corner_below_half_rate.h"
#include "modules/dsp/smooth_var.h"

#include <math.h>
#include <stdint.h>

#define GUITAR_CONTROL_RAMP   400 // control ticks, ten samples each
#define GUITAR_CONTROL_PERIOD 10  // samples from one control tick to the next

// When a module's controls were last touched and when its next control tick falls.
typedef struct t_guitar_control
{
    char changed;  // a parameter changed since the last block
    char snap;     // take the values without ramps (creation, state load, reset)
    char force;    // rebuild every stage at the next tick
    int countdown; // samples to the next control tick
} t_guitar_control;

// A parameter_changed report: a state load snaps.
inline void guitar_control_report(t_guitar_control *c, intptr_t how)
{
    c->changed = 1;
    if (how == PARAMETER_LOADED)
        c->snap = 1;
}

// True on a control tick, every tenth sample counted across blocks.
inline bool guitar_control_due(t_guitar_control *c)
{
    if (c->countdown != 0)
    {
        --c->countdown;
        return false;
    }
    c->countdown = GUITAR_CONTROL_PERIOD - 1;
    return true;
}

// Aims a control ramp at a parameter's value: at once when snapping, else over 400 ticks.
inline void guitar_ramp_take(t_smooth_var *ramp, float value, bool snap)
{
    ramp->rampLength = GUITAR_CONTROL_RAMP;
    if (snap)
    {
        ramp->current = ramp->target = value;
        ramp->remaining = 0;
    }
    else
        ramp->rampTo(value);
}

// Second-order resonant low-pass: b0 = b2, b1 = 2 b0, normalised by a0 = 1 + alpha.
typedef struct t_guitar_lowpass
{
    float b0, a1, a2;
} t_guitar_lowpass;

inline t_guitar_lowpass guitar_lowpass_design(float frequency, float q, float rate)
{
    const float w = 6.2831855f * corner_below_half_rate(frequency, rate) / rate;
    const float alpha = sinf(w) / (2.0f * q), c = cosf(w);
    return t_guitar_lowpass{(1.0f - c) / (2.0f * (1.0f + alpha)), -2.0f * c / (1.0f + alpha),
                            (1.0f - alpha) / (1.0f + alpha)};
}
