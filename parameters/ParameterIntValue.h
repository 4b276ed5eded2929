// Integer value kind: the position counts integer steps from the minimum (1/127 per step, so
// position 1 is minimum + 127 whatever the range).
#pragma once

#include "parameters/parameter_math.h"

#include <stdint.h>

struct ParameterIntValue
{
    int32_t value = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;

    void init(float newMinimum, float newMaximum, float defaultValue)
    {
        value = parameter_math::truncToInt(defaultValue);
        minimum = parameter_math::truncToInt(newMinimum);
        maximum = parameter_math::truncToInt(newMaximum);
    }
    // minimum + trunc(double(127 * n) + 0.4), saturated to the int range.
    void setFromNormalized(float n)
    {
        value = saturate((double)minimum +
                         (double)parameter_math::truncToLong((double)(127.0f * n) + 0.4));
    }
    float normalized() const { return (float)((int64_t)value - minimum) * parameter_math::c1; }
    float getValue() const { return (float)value; }

    static int32_t saturate(double x) { return parameter_math::truncToInt(x); }
};
