/*
 * Scales the input by a smoothed gain, with a plain constant loop once the glide has ended.
 */
#include "modules/effects/PlainGain.h"

void PlainGain::setup(std::istream &)
{
    // The glide length in samples: 48000 / 100 = 480, which is 10 ms.
    gain.init(gainId, "Gain", 1.0f, (int)((unsigned)sampleRate / 100u), 0.0f, 1.7e38f);
    addParameter(&gain, 0);
}

void PlainGain::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr)
        return;
    t_smooth_var &g = gain.ramp;
    if (g.current == g.target)
    {
        const float k = g.current;
        for (int i = 0; i < numFrames; ++i)
            out[i] = in[i] * k;
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        out[i] = in[i] * g.current;
        g.step();
    }
}
