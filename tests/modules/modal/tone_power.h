// The power of a rendered signal at one frequency (a Goertzel filter over the whole signal), to
// find what a resonator body rings at.
#pragma once

#include <math.h>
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
