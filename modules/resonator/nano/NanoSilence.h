// Silence written once into an output buffer and not written again until signal replaces it.
#pragma once

// Zeroes output[silencedCount..n-1] unless the first n samples are known to be zero already.
inline void nanoSilence(float *output, int &silencedCount, int n)
{
    if (silencedCount >= n)
        return;
    for (int j = silencedCount; j < n; ++j)
        output[j] = 0.0f;
    silencedCount = n;
}
