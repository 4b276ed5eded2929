#include "modular/TempoInfo.h"

#include <math.h>

float TempoInfo::samplesPerBeat(float rate) const
{
    return (rate / tempo) * 60.0f;
}

float TempoInfo::beatsIn(int n, float rate) const
{
    const float beats = (float)n / samplesPerBeat(rate);
    // A zero rate (or rate and tempo both zero) would carry an infinity or a NaN into every
    // later position.
    return isfinite(beats) ? beats : 0.0f;
}

double TempoInfo::positionAfter(int n, float rate) const
{
    return position + (double)beatsIn(n, rate);
}
