// Delay lengths of the reverberators: the largest prime not above a bound, so that recirculating
// lines of different lengths share no common period.
#pragma once

#include <math.h>
#include <stdint.h>

// Counts down from the bound, held to 0 .. limit, testing divisors from the root down to 2;
// candidates below 4 are taken as they are.
static inline int32_t prime_length_below(float bound, int32_t limit)
{
    int32_t n = bound >= (float)limit ? limit : (bound > 0.0f ? (int32_t)bound : 0);
    for (; n >= 4; --n)
    {
        int32_t d = (int32_t)sqrt((double)n);
        while (d >= 2 && n % d != 0)
            --d;
        if (d < 2)
            break;
    }
    return n;
}
