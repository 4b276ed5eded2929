// Gain node: output = input × kAmp, gliding sample by sample to a new gain unless kReset is raised.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

struct NanoAmp
{
    const float *input = nanoSharedContext();
    float output[kNanoMaxFrames] = {};
    NanoPort kAmp;
    NanoPort kReset;

    void init(float sampleRate);
    void render(int n);
};
