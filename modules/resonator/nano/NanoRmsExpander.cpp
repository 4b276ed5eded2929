/*
 * Scales each block by a gain that runs linearly from the one the last call left to the new
 * target. Steady gains of exactly 1 and 0 skip the ramp for a copy or for silence.
 */
#include "modules/resonator/nano/NanoRmsExpander.h"

#include "modules/resonator/nano/NanoSilence.h"

void NanoRmsExpander::init(float)
{
    kRMSInput.init("kRMSInput", 0.0f, kNanoHighest, kNanoRampImmediate, 0.0f);
    kKneeLevel.init("kKneeLevel", 0.0f, kNanoHighest, kNanoRampImmediate, 0.0f);
    input = nanoSharedContext();
    reset();
}

void NanoRmsExpander::reset()
{
    gain = 1.0f;
    silencedCount = 0;
}

void NanoRmsExpander::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    kRMSInput.update();
    kKneeLevel.update();
    const float r = kRMSInput.current;
    const float k = kKneeLevel.current;
    // A knee of 0.5 and an RMS of 0.25 give 0.25. Testing k <= r first also keeps a knee of 0 away
    // from the division.
    float target = 0.0f;
    if (k <= r)
        target = 1.0f;
    else if (r >= 1e-7f)
        target = (r / k) * (r / k);
    if (target == 1.0f && gain == 1.0f)
    {
        for (int j = 0; j < n; ++j)
            output[j] = input[j];
        silencedCount = 0;
        return;
    }
    if (target == 0.0f && gain == 0.0f)
    {
        nanoSilence(output, silencedCount, n);
        return;
    }
    const float step = (target - gain) / (float)n;
    for (int j = 0; j < n; ++j)
    {
        output[j] = gain * input[j];
        gain += step;
    }
    // Removes the rounding of the repeated additions, which the exact comparisons with 1 and 0
    // depend on.
    gain = target;
    silencedCount = 0;
}
