// Gate that stays open while an RMS level supplied from outside (kRMSInput) reaches kGateLevel or
// the block's own peak reaches kPeakWakeLevel; after that it passes the signal on for a hold time
// set by kReleaseFactorPerSecond and then silences its output.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

struct NanoRmsGate
{
    const float *input = nanoSharedContext();
    float output[kNanoMaxFrames] = {};
    NanoPort kRMSInput;
    NanoPort kGateLevel;
    NanoPort kPeakWakeLevel;
    NanoPort kReleaseFactorPerSecond;
    float sampleRate = 44100.0f;
    float gain = 1.0f;          // counts the hold time down once the gate closes
    float releaseFactor = 1.0f; // per sample
    int silencedCount = 0;      // leading samples of the output known to be zero

    void init(float newSampleRate);
    void reset();
    void render(int n);

private:
    void updateReleaseFactor();
};
