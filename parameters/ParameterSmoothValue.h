// Smoothed value kind: a t_smooth_var ramp (its first five fields) towards
// position * range + minimum; the plain value in use is the ramp's current value.
#pragma once

#include "modules/dsp/smooth_var.h"

struct ParameterSmoothValue : t_smooth_var
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float range = 0.0f; // maximum - minimum

    ParameterSmoothValue() : t_smooth_var{} {}

    // The generic initialisation ramps from 0 to the default over 1000 steps.
    void init(float newMinimum, float newMaximum, float defaultValue)
    {
        minimum = newMinimum;
        maximum = newMaximum;
        range = newMaximum - newMinimum;
        current = 0.0f;
        target = defaultValue;
        rampLength = 1000;
        if (defaultValue != 0.0f)
        {
            remaining = 1000;
            increment = 0.001f * defaultValue;
        }
        else
        {
            remaining = 0;
        }
    }
    float plainFrom(float n) const { return n * range + minimum; }
    float normalizedFrom(float x) const { return (x - minimum) / range; }
    void setPlain(float x) { rampTo(x); }
    float getValue() const { return current; }
};
