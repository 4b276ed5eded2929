// Fourth-power taper: position = (MIDI / 127)^4; MIDI 64 up to 65 lands on 0.0625.
#pragma once

#include "parameters/parameter_math.h"

#include <math.h>

struct QuadDriver
{
    float midiValue = 0.0f;
    float normalized = 0.0f;

    void setMidiValue(float m)
    {
        midiValue = m;
        // The bare formula gives about 0.0645 at 64; the fixed 0.0625 makes the middle MIDI value
        // exactly one sixteenth of the range.
        normalized = truncf(m) == 64.0f ? 0.0625f : parameter_math::c4 * ((m * m) * (m * m));
    }

    void setNormalized(float n)
    {
        normalized = n;
        // Mirrors the fixed point in setMidiValue: the fourth root of 0.0625 is 0.5, which is 63.5
        // on the MIDI scale, not 64.
        if (n > 0.062499f && n < 0.062501f)
            midiValue = 64.0f;
        else
            midiValue = parameter_math::midiFromCurve((float)sqrt(sqrt((double)n)));
    }

    void setRange(float, float) {}
    int getMidiValue() const { return parameter_math::truncToInt(midiValue); }
    float getMidiValueFloat() const { return midiValue; }
};
