/*
 * Converts between a position and a value in low..high, with the span cached by init; nothing is
 * clamped.
 */
#include "modules/resonator/nano/NanoLinearRange.h"

void NanoLinearRange::init(float newLow, float newHigh)
{
    low = newLow;
    high = newHigh;
    span = newHigh - newLow;
}

void NanoLinearRange::setNormalized(float x)
{
    value = low + x * span;
}

void NanoLinearRange::setNormalizedZeroAtZero(float x)
{
    value = x == 0.0f ? 0.0f : low + x * span;
}

float NanoLinearRange::setValue(float x)
{
    value = x;
    // With low equal to high the division would give infinity or NaN.
    return span == 0.0f ? 0.0f : (x - low) / span;
}

float NanoLinearRange::setValueZeroAtZero(float x)
{
    return x == 0.0f ? (value = 0.0f) : setValue(x);
}
