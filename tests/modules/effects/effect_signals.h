// Test signals for the effect modules and block-wise rendering of a lone module.
#pragma once

#include "tests/modules/control/control_bench.h"

#include <algorithm>
#include <math.h>
#include <vector>

// amplitude x (sin(w1 i) + second x sin(w2 i)), w in radians per sample.
inline std::vector<float> two_sines(int n, float amplitude, float w1, float second, float w2)
{
    std::vector<float> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = amplitude * (sinf(w1 * (float)i) + second * sinf(w2 * (float)i));
    return x;
}

// Input 1 in blocks of `block` frames; output 1 joined.
inline std::vector<float> render_blocks(ModuleBench &t, const std::vector<float> &x,
                                        size_t block = 512)
{
    std::vector<float> out;
    for (size_t start = 0; start < x.size(); start += block)
    {
        const size_t n = std::min(block, x.size() - start);
        t.input(1, std::vector<float>(x.begin() + (long)start, x.begin() + (long)(start + n)));
        t.process((int)n);
        out.insert(out.end(), t.out[0].begin(), t.out[0].begin() + (long)n);
    }
    return out;
}
