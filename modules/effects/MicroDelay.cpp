#include "modules/effects/MicroDelay.h"

#include <string.h>

void MicroDelay::setup(std::istream &)
{
    delay.init(delayId, 0.0f, 0.005f, 0.002f, "delay", 16);
    addParameter(&delay, 0);
    memset(ring, 0, sizeof ring);
    writeIndex = 0;
}

void MicroDelay::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr)
        return;
    const unsigned mask = ringSize - 1;
    // A delay from state or message text is not held to the range: longer ones wrap in the
    // ring, and the product is held below 2^30 so that its conversion stays defined.
    float samples = (float)sampleRate * delay.getValue();
    samples = samples < -1073741760.0f ? -1073741760.0f
                                       : (samples > 1073741760.0f ? 1073741760.0f : samples);
    const unsigned d = (unsigned)(int)samples;
    unsigned w = writeIndex;
    unsigned r = (w - d) & mask; // in the ring whatever the delay
    for (int i = 0; i < numFrames; ++i)
    {
        ring[w] = in[i];
        out[i] = ring[r];
        w = (w + 1) & mask;
        r = (r + 1) & mask;
    }
    writeIndex = w;
}
