// Geometric taper: with a linear value kind, plain = minimum * (maximum / minimum)^(MIDI / 127).
// No midpoint snap. The range ends must be non-zero, of one sign and different.
#pragma once

#include "parameters/parameter_math.h"

#include <math.h>

struct ExponentialDriver
{
    float midiValue = 0.0f;
    float normalized = 0.0f;
    float ratio = 1.0f;    // maximum / minimum
    float logRatio = 0.0f; // ln(ratio)

    void setRange(float minimum, float maximum)
    {
        ratio = maximum / minimum;
        logRatio = (float)log((double)ratio);
    }

    void setMidiValue(float m)
    {
        midiValue = m;
        const float t = (m * parameter_math::c1) * logRatio;
        const float e = parameter_math::toFloat(exp((double)t));
        normalized = (e - 1.0f) / (ratio - 1.0f);
    }

    void setNormalized(float n)
    {
        normalized = n;
        const float x = n * (ratio - 1.0f) + 1.0f;
        const float l = (float)log((double)x);
        midiValue = parameter_math::finiteFace(truncf((l * 127.0f) / logRatio + 0.4f));
    }

    int getMidiValue() const { return parameter_math::truncToInt(midiValue); }
    float getMidiValueFloat() const { return midiValue; }
};
