#include "modular/RmsDetector.h"

#include <math.h>

void RmsDetector::init(float newSampleRate, float newTime)
{
    sampleRate = newSampleRate;
    time = newTime;
    const float product = sampleRate * time;
    // Without a time constant the follower takes each square as it comes (no division by 0).
    k = product > 0.0f ? 6.2831855f / product : 1.0f;
    kMinus1 = k - 1.0f;
    state = 0.0f;
}

float RmsDetector::process(const float *samples, int n, float *meanSquare, float *peak)
{
    float s = state;
    float largest = 0.0f;
    if (samples != nullptr)
        for (int i = 0; i < n; ++i)
        {
            const float squared = samples[i] * samples[i];
            if (!isfinite(squared))
                continue; // a NaN or infinity would stay in the state for good
            s = -kMinus1 * s + k * squared + 1e-23f; // the constant keeps s clear of denormals
            if (squared > largest)
                largest = squared;
        }
    state = s;
    if (meanSquare != nullptr)
        *meanSquare = s;
    if (peak != nullptr)
        *peak = sqrtf(largest);
    return s;
}
