#include "modules/voice/RepeatingGateSignal.h"

void RepeatingGateSignal::setup(std::istream &)
{
    written = 0;
    enableIdleProcessing(true);
}

void RepeatingGateSignal::process(int numFrames)
{
    float *out = outputBuffer(1);
    if (out == nullptr || numFrames < 0)
        return;
    // The buffer keeps its content between blocks; one that no longer starts with the pulse was
    // overwritten and is written again whole.
    if (out[0] != 1.0f)
        written = 0;
    const unsigned n = (unsigned)numFrames;
    if (written >= n)
        return;
    if (written == 0)
    {
        out[0] = 1.0f;
        written = 1;
    }
    for (unsigned i = written; i < n; ++i)
        out[i] = 0.0f;
    written = n;
}

void RepeatingGateSignal::processIdle(int numFrames)
{
    process(numFrames);
}
