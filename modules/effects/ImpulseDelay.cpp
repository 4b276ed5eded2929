/*
 * Writes the input into a ring and adds up to three earlier samples, spaced evenly, to the dry
 * signal, with the spacing worked out once per block.
 */
#include "modules/effects/ImpulseDelay.h"

#include <string.h>

namespace
{
// Offsets are held below 2^30 before they become integers, so the conversion stays defined.
const float offsetLimit = 1073741760.0f; // the largest float below 2^30

int ringOffset(float samples)
{
    const float held = samples < offsetLimit ? samples : offsetLimit;
    // The remainder is below ringLength: 70,000 samples become 70,000 - 65,535 = 4,465.
    return (int)held % ImpulseDelay::ringLength;
}
} // namespace

void ImpulseDelay::setup(std::istream &)
{
    count.init(countId, "Count", 0.0f, 0.0f, 3.0f);
    delay.init(delayId, "Delay", 0.01f, 0.0f, 1.7e38f);
    addParameter(&count, 0);
    addParameter(&delay, 0);
    memset(ring, 0, sizeof ring);
    writeIndex = 0;
}

void ImpulseDelay::resetSmoothing()
{
    memset(ring, 0, sizeof ring);
}

void ImpulseDelay::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr)
        return;
    const int echoes = (int)count.value;
    const float c = (float)sampleRate * delay.value;
    const int offsets[3] = {ringOffset(c), ringOffset(2.0f * c), ringOffset(3.0f * c)};
    int w = writeIndex;
    for (int i = 0; i < numFrames; ++i)
    {
        const float x = in[i];
        // Stored before the echoes are read, so an offset of 0 picks up the current sample.
        ring[w] = x;
        float y = x;
        for (int j = 0; j < echoes; ++j)
        {
            int r = w - offsets[j];
            // One addition is enough, as offsets stay below ringLength: w = 10 less 480 is -470,
            // which becomes 65,065.
            r += r < 0 ? ringLength : 0;
            y += ring[r];
        }
        out[i] = y;
        w = w + 1 < ringLength ? w + 1 : 0;
    }
    writeIndex = w;
}
