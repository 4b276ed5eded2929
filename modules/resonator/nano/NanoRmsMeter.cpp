/*
 * Follows the mean square of the input sample by sample and takes square roots only once per
 * block, for the three reports. meanSquare carries the follower from one block to the next.
 */
#include "modules/resonator/nano/NanoRmsMeter.h"

#include <math.h>

void NanoRmsMeter::init(float newSampleRate)
{
    kIntegrationTime.init("kIntegrationTime", 0.000001f, kNanoHighest, kNanoRampImmediate, 0.001f);
    kAverageRMSOut = {"kAverageRMSOut", 0.0f};
    kMaxRMSOut = {"kMaxRMSOut", 0.0f};
    kLastRMSOut = {"kLastRMSOut", 0.0f};
    sampleRate = newSampleRate;
    input = nanoSharedContext();
}

void NanoRmsMeter::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    kIntegrationTime.update();
    // At 44100 Hz the default 0.001 s gives about 0.142.
    float a = 6.2831855f / (kIntegrationTime.current * sampleRate);
    // Times shorter than one radian per sample would give a coefficient above 1 and a diverging
    // mean.
    if (!(a <= 1.0f))
        a = 1.0f;
    float ms = meanSquare;
    float largest = 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float x = input[i];
        // Equals ms + a * (x * x - ms) plus a tiny offset that keeps the mean out of the denormal
        // range during silence. With a = 0.25, a step from 0 to 1 gives 0.25 first.
        ms = 1e-22f - ms * (a - 1.0f) + x * x * a;
        largest = ms > largest ? ms : largest;
        sum += ms;
    }
    meanSquare = ms;
    kMaxRMSOut.value = sqrtf(largest);
    kLastRMSOut.value = sqrtf(ms);
    kAverageRMSOut.value = sqrtf(sum * (1.0f / (float)n));
}
