// Shared arithmetic of the parameter kinds: the MIDI scale constants and conversions that stay
// defined for any float (NaN, infinities, values beyond the int range).
#pragma once

#include <limits.h>
#include <math.h>

namespace parameter_math
{
// The single-precision values nearest 1/127, 1/127^2, 1/127^3 and 1/127^4.
constexpr float c1 = 1.0f / 127.0f;
constexpr float c2 = (float)(1.0 / (127.0 * 127.0));
constexpr float c3 = (float)(1.0 / (127.0 * 127.0 * 127.0));
constexpr float c4 = (float)(1.0 / (127.0 * 127.0 * 127.0 * 127.0));

// Truncation towards zero into an int, saturating beyond the int range; NaN gives 0.
inline int truncToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return (int)x;
}

// The same for the integers that display texts write.
inline long long truncToLong(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 9.2e18)
        return LLONG_MAX;
    if (x <= -9.2e18)
        return LLONG_MIN;
    return (long long)x;
}

// Narrowing to float; beyond the float range the result is the infinity it rounds to (a plain
// cast would be undefined there).
inline float toFloat(double x)
{
    if (x > 3.4028234663852886e38)
        return HUGE_VALF;
    if (x < -3.4028234663852886e38)
        return -HUGE_VALF;
    return (float)x;
}

// An infinity becomes the range end it points at; finite values pass unchanged.
inline float boundInfinity(float x, float lowest, float highest)
{
    if (x == HUGE_VALF)
        return highest;
    if (x == -HUGE_VALF)
        return lowest;
    return x;
}

// A MIDI face computed from a position off its curve (a root or logarithm of a negative, an
// overflow) stays a finite number.
inline float finiteFace(float m)
{
    if (!(m == m))
        return 0.0f;
    if (m > 3.0e38f)
        return 3.0e38f;
    if (m < -3.0e38f)
        return -3.0e38f;
    return m;
}
} // namespace parameter_math

namespace parameter_math
{
// MIDI face of a curve position: trunc(g * 127 + 0.4) in single precision. The 0.4 brings a
// position that came from an integer MIDI value back to exactly that value.
inline float midiFromCurve(float g)
{
    return finiteFace(truncf(g * 127.0f + 0.4f));
}
} // namespace parameter_math
