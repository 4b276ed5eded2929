// 2 to the power x: a cubic polynomial on the fraction, scaled exactly by the integer power.
#pragma once

#include <math.h>

static inline float fast_exp2(float x)
{
    if (!(x == x))
        return x; // NaN stays NaN
    // Beyond +-200 the result is already 0 or infinity; the clamp keeps the int conversion defined.
    if (x > 200.0f)
        x = 200.0f;
    else if (x < -200.0f)
        x = -200.0f;
    int i = (int)x; // rounds towards zero
    float f = x - (float)i;
    if (f < 0.0f)
    {
        f += 1.0f;
        i -= 1;
    }
    const float y = f * 0.6931472f;
    return ldexpf(1.0f + y + y * y * (0.5f + 0.200064f * y), i);
}
