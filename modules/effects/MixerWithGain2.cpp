/*
 * Adds two signals, each times its own gain, with one loop for gains that stand still and another
 * that steps the ramps after every frame.
 */
#include "modules/effects/MixerWithGain2.h"

void MixerWithGain2::setup(std::istream &)
{
    gain1.init(1, "Gain1", 1.0f, sampleRate / 100, 0.0f, 1.7e38f);
    gain2.init(2, "Gain2", 1.0f, sampleRate / 100, 0.0f, 1.7e38f);
    addParameter(&gain1, 0);
    addParameter(&gain2, 0);
}

void MixerWithGain2::process(int numFrames)
{
    const float *in1 = inputBuffer(1);
    const float *in2 = inputBuffer(2);
    float *out = outputBuffer(1);
    if (in1 == nullptr || in2 == nullptr || out == nullptr)
        return;
    // At rest both gains hold for the whole block, so they are read once and stepSmoothers is left
    // out.
    if (smoothersAtRest())
    {
        const float g1 = gain1.ramp.current, g2 = gain2.ramp.current;
        for (int i = 0; i < numFrames; ++i)
            out[i] = in1[i] * g1 + in2[i] * g2;
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        out[i] = in1[i] * gain1.ramp.current + in2[i] * gain2.ramp.current;
        stepSmoothers();
    }
}
