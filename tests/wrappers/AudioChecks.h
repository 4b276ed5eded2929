// Checks on rendered audio: the peak, and the pitch by the strongest autocorrelation between 300
// and 600 Hz (an octave either side of the A at 440 Hz).
#pragma once

#include <algorithm>
#include <cmath>
#include <stddef.h>
#include <vector>

inline float peakOf(const std::vector<float> &signal)
{
    float peak = 0.0f;
    for (float s : signal)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// From sample from on; 0 without a signal.
inline double pitchOf(const std::vector<float> &signal, size_t from, double rate)
{
    double best = 0.0;
    size_t bestLag = 0;
    for (size_t lag = static_cast<size_t>(rate / 600.0); lag <= static_cast<size_t>(rate / 300.0);
         ++lag)
    {
        double sum = 0.0;
        for (size_t i = from; i + lag < signal.size(); ++i)
            sum += static_cast<double>(signal[i]) * signal[i + lag];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag > 0 ? rate / static_cast<double>(bestLag) : 0.0;
}
