/*
 * Passes the input sample by sample through the high-pass sections, which share one cutoff.
 */
#include "modules/chords/Frelk2LowCut.h"

void Frelk2LowCut::setup(std::istream &)
{
    for (RampedBiquad &s : stages)
        s.init((float)sampleRate, RampedBiquad::defaultRampLength);
    lowCut.init(lowCutId, "low_cut", 16.0f, 5.9604645e-8f, 1.7e38f);
    addParameter(&lowCut, 0);
}

void Frelk2LowCut::parameterChanged(int id, intptr_t how)
{
    if (id != lowCutId)
        return;
    // Only a change with how 2 glides.
    for (RampedBiquad &s : stages)
        s.setHighpass(lowCut.value, 0.82f, how != 2);
}

void Frelk2LowCut::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr)
        return;
    // Each input sample is read before its output is written, so both may be one buffer.
    for (int i = 0; i < numFrames; ++i)
        out[i] = stages[3].tick(stages[2].tick(stages[1].tick(stages[0].tick(in[i]))));
}
