// Linear value kind with an exact zero: position 0 is the plain value 0 (so an exponential taper
// can switch fully off at MIDI 0), and the plain value 0 is position 0.
#pragma once

#include "parameters/ParameterFloatValue.h"

struct ParameterFloatZeroValue : ParameterFloatValue
{
    float plainFrom(float n) const { return n == 0.0f ? 0.0f : ParameterFloatValue::plainFrom(n); }
    float normalizedFrom(float x) const
    {
        return x == 0.0f ? 0.0f : ParameterFloatValue::normalizedFrom(x);
    }
};
