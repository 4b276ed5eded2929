// Downward expander: below the knee kKneeLevel the gain follows (RMS / knee)^2 of an RMS level
// supplied from outside (kRMSInput), gliding to each new target over one block.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

struct NanoRmsExpander
{
    const float *input = nanoSharedContext();
    float output[kNanoMaxFrames] = {};
    NanoPort kRMSInput;
    NanoPort kKneeLevel;
    float gain = 1.0f;
    int silencedCount = 0; // leading samples of the output known to be zero

    void init(float sampleRate);
    void reset();
    void render(int n);
};
