// Integer PCM to sample and back, for the sample-file code. Reading divides by a power of two in
// T's precision; writing clamps to -1..1 (a NaN becomes -1) and truncates toward zero.
#pragma once

#include <stdint.h>

template <typename T>
T clampSample(T s)
{
    const T low = s > T(-1) ? s : T(-1);
    return low < T(1) ? low : T(1);
}

template <typename T>
T pcm8UnsignedToSample(uint8_t u)
{
    return T((int)u - 128) * T(0.0078125);
}

template <typename T>
T pcm8SignedToSample(int8_t v)
{
    return T(v) * T(0.0078125);
}

template <typename T>
T pcm16ToSample(int16_t v)
{
    return T(v) / T(32768);
}

template <typename T>
T pcm24ToSample(int32_t v)
{
    return T(v) / T(8388608);
}

// 0 to 255, midscale 127; AIFF stores this minus 128 as a signed byte.
template <typename T>
int sampleToPcm8Unsigned(T s)
{
    const T half = T((double(clampSample(s)) + 1.0) / 2.0); // stored in T's precision
    return (int)(double(half) * 255.0);
}

template <typename T>
int16_t sampleToPcm16(T s)
{
    return (int16_t)(double(clampSample(s)) * 32767.0);
}

template <typename T>
int32_t sampleToPcm24(T s)
{
    const int32_t v = (int32_t)(clampSample(s) * T(8388608));
    return v > 8388607 ? 8388607 : (v < -8388608 ? -8388608 : v);
}
