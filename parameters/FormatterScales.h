// Scale functions of the scaled unit formatters, and the "power of 2 modulation" value text
// (2^value as a ratio to one, two decimals).
#pragma once

#include <stddef.h>

inline double scaleByHundred(double value)
{
    return value * 100.0;
}

inline double scaleByHundredth(double value)
{
    return value * 0.01;
}

inline double scaleByThousand(double value)
{
    return value * 1000.0;
}

inline double scaleByThousandth(double value)
{
    return value * 0.001;
}

void powerOfTwoRatioText(double value, double displayMinimum, double displayMaximum,
                         double displayMiddle, char *text, size_t maxLength);
