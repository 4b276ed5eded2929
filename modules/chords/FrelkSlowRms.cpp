#include "modules/chords/FrelkSlowRms.h"

#include <math.h>

void FrelkSlowRms::setup(std::istream &)
{
    follower = 0.0f;
    maximum = 0.0f;
    coefficient = 0.31415927f / (float)sampleRate;
    coefficientMinusOne = coefficient - 1.0f;
}

void FrelkSlowRms::process(int numFrames)
{
    const float *in = inputBuffer(1);
    if (in == nullptr)
        return;
    float e = follower, h = maximum;
    for (int i = 0; i < numFrames; ++i)
    {
        e = coefficient * fabsf(in[i]) - coefficientMinusOne * e;
        h = e > h ? e : h;
    }
    follower = e;
    maximum = h;
}

void FrelkSlowRms::resetSmoothing()
{
    follower = 0.0f;
    maximum = 0.0f;
}
