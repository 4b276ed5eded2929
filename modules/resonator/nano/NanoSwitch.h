// Routes one input to output 0 or 1 by kSelector (rounded), cross-fading over the block of a change
// and silencing the old output at the next call.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

#include <stdint.h>

struct NanoSwitch
{
    const float *input = nanoSharedContext();
    const float *input2 = nanoSharedContext(); // never read
    float output[2][kNanoMaxFrames] = {};
    NanoPort kSelector;
    int32_t pending = -1; // output to silence at the next call, -1 for none

    void init(float sampleRate);
    void render(int n);
};
