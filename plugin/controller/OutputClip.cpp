/*
 * Limits samples in place, either along a curve or at a hard edge.
 */
#include "plugin/controller/OutputClip.h"

#include <math.h>

float softClipSample(float x)
{
    if (isnan(x))
        return 0.0f;
    if ((double)x < -0.7)
    {
        // Mirrors the positive branch below: 0.7 gives b = 1 and stays 0.7, and 1.6 gives b = 2
        // and about 0.9625.
        const float b = (x + 0.7f) * 1.1111112f - 1.0f;
        return -1.0f - 0.3f / (b * b * b);
    }
    if ((double)x > 0.7)
    {
        const float b = (x - 0.7f) * 1.1111112f + 1.0f;
        return 1.0f - 0.3f / (b * b * b);
    }
    return x;
}

void softClip(float *samples, int n)
{
    for (int i = 0; i < n; ++i)
        samples[i] = softClipSample(samples[i]);
}

void clampOutput(float *samples, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        samples[i] = isnan(x) ? 0.0f : (x > 0.99999f ? 0.99999f : (x < -0.99999f ? -0.99999f : x));
    }
}
