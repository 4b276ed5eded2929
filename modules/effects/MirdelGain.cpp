/*
 * Multiplies a signal by a gain that advances one ramp step after each frame.
 */
#include "modules/effects/MirdelGain.h"

void MirdelGain::setup(std::istream &)
{
    // The limits are 10^(-15/20) and 10^(15/20).
    gain.init(gainId, 0.177828f, 5.62341f, 1.0f, sampleRate / 100, "gain", 10);
    addParameter(&gain, 0);
}

void MirdelGain::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
    {
        out[i] = in[i] * gain.value.current;
        gain.step();
    }
}
