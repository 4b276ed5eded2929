#include "modules/modal/circular_membrane_table.h"

#include "modules/dsp/bessel.h"

#include <algorithm>
#include <math.h>

namespace
{
// (floor(sqrt 71) + 3)^2 candidates at most.
constexpr int MAX_CANDIDATES = 121;

struct t_zero_candidate
{
    double value;
    int order;
};
} // namespace

void qel_resonator_compute_circular_membrane_ratios(double *ratios, double *shapes, int n,
                                                    int *points)
{
    n = std::clamp(n, 0, CIRCULAR_MEMBRANE_MAX_MODES);
    const int p = n + 21;
    *points = p;
    // K orders of K zeros each hold the n lowest modes with room to spare.
    const int k = (int)floorf(sqrtf((float)n)) + 3;
    t_zero_candidate candidates[MAX_CANDIDATES] = {};
    for (int m = 0; m < k; ++m)
        for (int s = 1; s <= k; ++s)
            candidates[m * k + (s - 1)] = {(double)bessel_zero(m, s), m};
    const double lowest = (double)bessel_zero(0, 1); // the first candidate
    const int count = k * k;
    // Ascending; equal zeros keep their order of generation.
    std::stable_sort(candidates, candidates + count,
                     [](const t_zero_candidate &a, const t_zero_candidate &b)
                     { return a.value < b.value; });
    for (int c = 0; c < count; ++c)
        ratios[c] = candidates[c].value;
    for (int q = 0; q < n; ++q)
    {
        const double z = candidates[q].value;
        for (int l = 0; l < p; ++l)
        {
            const float r = (float)((((double)l / (double)(p - 1)) * 2.0 - 1.0) * z);
            shapes[q * p + l] = (double)bessel_j(candidates[q].order, r);
        }
        ratios[q] = z * (1.0 / lowest);
    }
}
