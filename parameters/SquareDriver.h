// Square taper: position = (MIDI / 127)^2; every MIDI value from 64 up to 65 lands on 0.25.
#pragma once

#include "parameters/parameter_math.h"

#include <math.h>

struct SquareDriver
{
    float midiValue = 0.0f;
    float normalized = 0.0f;

    void setMidiValue(float m)
    {
        midiValue = m;
        normalized = truncf(m) == 64.0f ? 0.25f : parameter_math::c2 * (m * m);
    }

    void setNormalized(float n)
    {
        normalized = n;
        // The narrow window still catches 0.25 after rounding on the way through a plain value;
        // the root alone would lead to 63.5.
        midiValue =
            (n > 0.24999f && n < 0.25001f) ? 64.0f : parameter_math::midiFromCurve(sqrtf(n));
    }

    // Parameter_T::init calls this on its driver whatever the curve; this one does not depend on
    // the range.
    void setRange(float, float) {}
    int getMidiValue() const { return parameter_math::truncToInt(midiValue); }
    float getMidiValueFloat() const { return midiValue; }
};
