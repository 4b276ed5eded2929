// The asymmetric waveshapers, each over one oversampler (Oversamplers.h) and its factor:
//   Asym1Waveshaper: linear between two thresholds, a cubic rational knee towards a limit beyond;
//   Asym2Waveshaper: the same knees with exponents of their own;
//   Asym3Waveshaper: a polynomial clipper, flat beyond -1 and 1.
// Settings are fixed at construction; users keep lowLimit < lowThreshold < highThreshold <
// highLimit and exponents of at least 1 (Asym2) or 0 (Asym3).
#pragma once

#include "modules/dsp/Oversamplers.h"
#include "modules/dsp/Waveshaper.h"

#include <stdint.h>

namespace waveshaper_curves
{
// u^n by repeated multiplication in single precision; n of at least 1.
inline float power(float u, int n)
{
    float p = u;
    for (int i = 1; i < n; ++i)
        p *= u;
    return p;
}

// The rational knee beyond `threshold`, tending to `limit` as x moves away from it.
inline float knee(float x, float threshold, float limit, int n, bool low)
{
    const float u = low ? 1.0f + (threshold - x) / ((float)n * (threshold - limit))
                        : 1.0f + (x - threshold) / ((float)n * (limit - threshold));
    return limit + (threshold - limit) / (n == 3 ? u * u * u : power(u, n));
}
} // namespace waveshaper_curves

// A waveshaper of the curve `Curve` (a callable) over oversampler O.
template <typename O, int factor, typename Curve>
class OversampledWaveshaper : public Waveshaper
{
    static_assert(O::factor == factor, "the oversampler's own factor");

public:
    explicit OversampledWaveshaper(const Curve &newCurve) : curve(newCurve) {}

    void process(const float *in, float *out, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = oversampler.shape(in[i], workSamples, curve);
    }
    void reset() override { oversampler.reset(); }

private:
    O oversampler;
    float workSamples[factor] = {};
    Curve curve;
};

struct Asym1Curve
{
    float lowThreshold, highThreshold, lowLimit, highLimit;
    float operator()(float x) const
    {
        if (x < lowThreshold)
            return waveshaper_curves::knee(x, lowThreshold, lowLimit, 3, true);
        if (x > highThreshold)
            return waveshaper_curves::knee(x, highThreshold, highLimit, 3, false);
        return x;
    }
};

struct Asym2Curve
{
    float lowThreshold, highThreshold, lowLimit, highLimit;
    int32_t lowExponent, highExponent;
    float operator()(float x) const
    {
        if (x < lowThreshold)
            return waveshaper_curves::knee(x, lowThreshold, lowLimit, lowExponent, true);
        if (x > highThreshold)
            return waveshaper_curves::knee(x, highThreshold, highLimit, highExponent, false);
        return x;
    }
};

struct Asym3Curve
{
    int32_t lowExponent, highExponent;
    float operator()(float x) const
    {
        const float nLow = (float)(lowExponent + 1), nHigh = (float)(highExponent + 1);
        if (x < -1.0f)
            return 1.0f / nLow - 1.0f;
        if (x > 1.0f)
            return 1.0f - 1.0f / nHigh;
        if (x > 0.0f)
            return x - waveshaper_curves::power(x, highExponent + 1) / nHigh;
        return x + waveshaper_curves::power(-x, lowExponent + 1) / nLow;
    }
};

template <typename O, int factor>
class Asym1Waveshaper : public OversampledWaveshaper<O, factor, Asym1Curve>
{
public:
    Asym1Waveshaper(float lowThreshold, float highThreshold, float lowLimit, float highLimit)
        : OversampledWaveshaper<O, factor, Asym1Curve>(
              Asym1Curve{lowThreshold, highThreshold, lowLimit, highLimit})
    {
    }
};

template <typename O, int factor>
class Asym2Waveshaper : public OversampledWaveshaper<O, factor, Asym2Curve>
{
public:
    Asym2Waveshaper(float lowThreshold, float highThreshold, float lowLimit, float highLimit,
                    int32_t lowExponent, int32_t highExponent)
        : OversampledWaveshaper<O, factor, Asym2Curve>(Asym2Curve{
              lowThreshold, highThreshold, lowLimit, highLimit, lowExponent, highExponent})
    {
    }
};

template <typename O, int factor>
class Asym3Waveshaper : public OversampledWaveshaper<O, factor, Asym3Curve>
{
public:
    Asym3Waveshaper(int32_t lowExponent, int32_t highExponent)
        : OversampledWaveshaper<O, factor, Asym3Curve>(Asym3Curve{lowExponent, highExponent})
    {
    }
};
