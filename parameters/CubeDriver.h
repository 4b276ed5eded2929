// Cubic taper: position = (MIDI / 127)^3, keeping the sign; MIDI 64 up to 65 lands on 0.125.
#pragma once

#include "parameters/parameter_math.h"

#include <math.h>

struct CubeDriver
{
    float midiValue = 0.0f;
    float normalized = 0.0f;

    void setMidiValue(float m)
    {
        midiValue = m;
        // The whole step from 64 up to 65 is held at the midpoint; 64/127 cubed would be about
        // 0.128.
        normalized = truncf(m) == 64.0f ? 0.125f : ((m * m) * parameter_math::c3) * m;
    }

    void setNormalized(float n)
    {
        normalized = n;
        // Mirrors the snap in setMidiValue: the cube root of 0.125 is 0.5, which on a span of 127
        // would be 63.5 rather than 64.
        if (n > 0.12499f && n < 0.12501f)
            midiValue = 64.0f;
        else
            midiValue = parameter_math::midiFromCurve((float)pow((double)n, 0.3333333333333333));
    }

    void setRange(float, float) {}
    int getMidiValue() const { return parameter_math::truncToInt(midiValue); }
    float getMidiValueFloat() const { return midiValue; }
};
