#include "modules/guitar/guitar_filter_designs.h"

#include "modules/dsp/corner_below_half_rate.h"

#include <math.h>

namespace
{
float held_omega(float c, float fs)
{
    const float w = c / fs;
    if (w < 0.0018849557f)
        return 0.0018849557f;
    return w > 2.8274333f ? 2.8274333f : w;
}

// The shelves' tangent term c / fs (pi times the corner over the rate) held below pi / 2: beyond
// it the tangent turns negative and the pole leaves the unit circle (the 3,200 Hz shelves at
// rates below 6.4 kHz).
float held_tangent(float c, float fs)
{
    return tanf(corner_below_half_rate(c, 3.1415927f * fs) / fs);
}

void set_peak_terms(RampedBiquad &section, float cs, float alphaTimesA, float alphaOverA)
{
    section.setTargets(1.0f + alphaTimesA, -2.0f * cs, 1.0f - alphaTimesA, 1.0f + alphaOverA,
                       -2.0f * cs, 1.0f - alphaOverA);
}
} // namespace

namespace guitar_filter
{
void setHighpass2(RampedBiquad &section, float c, float f)
{
    const float w = held_omega(c, section.sampleRate);
    const float cs = cosf(w), alpha = f * sinf(w);
    section.setTargets((1.0f + cs) / 2.0f, -(1.0f + cs), (1.0f + cs) / 2.0f, 1.0f + alpha,
                       -2.0f * cs, 1.0f - alpha);
}

void setLowpass2(RampedBiquad &section, float c, float f)
{
    const float w = held_omega(c, section.sampleRate);
    const float cs = cosf(w), alpha = f * sinf(w);
    section.setTargets((1.0f - cs) / 2.0f, 1.0f - cs, (1.0f - cs) / 2.0f, 1.0f + alpha, -2.0f * cs,
                       1.0f - alpha);
}

void setPeak(RampedBiquad &section, float c, float q, float a)
{
    const float w = c / section.sampleRate;
    const float cs = cosf(w), alpha = q * sinf(w);
    set_peak_terms(section, cs, alpha * a, alpha / a);
}

void setFixedPeak(RampedBiquad &section, float c, float q, float timesA, float overA)
{
    const float w = c / section.sampleRate;
    const float cs = cosf(w), alpha = q * sinf(w);
    set_peak_terms(section, cs, alpha * timesA, alpha * overA);
}

void setFirstOrderHighpass(RampedBiquad &section, float c)
{
    const float k = c / section.sampleRate;
    section.setFirstOrderTargets(1.0f, -1.0f, 1.0f + k, k - 1.0f);
}

void setOnePoleLowpass(RampedBiquad &section, float c)
{
    // Beyond 1 the feedback 1 - W changes sign, and from 2 on it grows without bound: a corner at
    // or above the rate (a low sample rate) passes the input instead.
    const float w = fminf(c / section.sampleRate, 1.0f);
    section.setFirstOrderTargets(w, 0.0f, 1.0f, w - 1.0f);
}

void setLowShelf(RampedBiquad &section, float c, float g)
{
    const float k = held_tangent(c, section.sampleRate), s = sqrtf(g);
    section.setFirstOrderTargets(s * k + 1.0f, s * k - 1.0f, k / s + 1.0f, k / s - 1.0f);
}

void setHighShelf(RampedBiquad &section, float c, float g)
{
    const float k = held_tangent(c, section.sampleRate) * sqrtf(g);
    section.setFirstOrderTargets(g + k, k - g, k + 1.0f, k - 1.0f);
}
} // namespace guitar_filter
