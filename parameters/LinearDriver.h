// Linear taper: position = MIDI / 127, with MIDI 64 landing exactly on 0.5 and back.
#pragma once

#include "parameters/parameter_math.h"

struct LinearDriver
{
    float midiValue = 0.0f;  // nominally 0 to 127
    float normalized = 0.0f; // nominally 0 to 1

    void setMidiValue(float m)
    {
        midiValue = m;
        normalized = (m >= 63.9999f && m < 64.0001f) ? 0.5f : parameter_math::c1 * m;
    }

    void setNormalized(float n)
    {
        normalized = n;
        midiValue = (n > 0.49999f && n < 0.50001f) ? 64.0f : parameter_math::midiFromCurve(n);
    }

    void setRange(float, float) {}
    int getMidiValue() const { return parameter_math::truncToInt(midiValue); }
    float getMidiValueFloat() const { return midiValue; }
};
