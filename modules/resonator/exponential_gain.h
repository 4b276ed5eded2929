// 2^x of a gain input, computed again only when the input changes from one sample to the next.
#pragma once

#include "modules/dsp/fast_exp2.h"

struct ExponentialGain
{
    float exponent = 0.0f;
    float factor = 1.0f;

    void start(float x)
    {
        exponent = x;
        factor = fast_exp2(x);
    }
    float at(float x)
    {
        if (x != exponent)
            start(x);
        return factor;
    }
};
