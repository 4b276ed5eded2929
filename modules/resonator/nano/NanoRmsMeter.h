// One-pole mean-square follower with integration time kIntegrationTime (seconds); reports the
// block's average, largest and last RMS.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"
#include "modules/resonator/nano/NanoValueSlot.h"

struct NanoRmsMeter
{
    const float *input = nanoSharedContext();
    NanoPort kIntegrationTime;
    NanoValueSlot kAverageRMSOut;
    NanoValueSlot kMaxRMSOut;
    NanoValueSlot kLastRMSOut;
    float sampleRate = 44100.0f;
    float meanSquare = 0.0f;

    void init(float newSampleRate);
    void render(int n);
};
