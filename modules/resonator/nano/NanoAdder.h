// Sum of two audio inputs.
#pragma once

#include "modules/resonator/nano/NanoSharedContext.h"

// Borrows its inputs, which must outlive each render, and owns the output buffer.
struct NanoAdder
{
    const float *input1 = nanoSharedContext();
    const float *input2 = nanoSharedContext();
    float output[kNanoMaxFrames] = {};

    void init(float sampleRate);
    void render(int n);
};
