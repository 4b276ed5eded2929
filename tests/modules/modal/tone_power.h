// What the modal tests read from a rendered signal: its power at one frequency (a Goertzel filter
// over the whole signal), to find what a resonator body rings at, and its peak.
#pragma once

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <vector>

inline double tone_power(const std::vector<float> &s, double f, double rate = 44100.0)
{
    const double w = 2.0 * M_PI * f / rate, c = 2.0 * cos(w);
    double a = 0.0, b = 0.0;
    for (float v : s)
    {
        const double y = v + c * a - b;
        b = a;
        a = y;
    }
    return a * a + b * b - c * a * b;
}

// The largest magnitude of samples from to to (both held to the signal).
inline float peak(const std::vector<float> &v, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = from; i < to && i < v.size(); ++i)
        p = fmaxf(p, fabsf(v[i]));
    return p;
}
