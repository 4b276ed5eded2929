/*
 * Maps each sample linearly without clamping: 0 gives -1, 0.5 gives 0 and 1 gives +1.
 */
#include "modules/control/Kestrovin2VelocityAdapter.h"

void Kestrovin2VelocityAdapter::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
        out[i] = 2.0f * in[i] - 1.0f;
}
