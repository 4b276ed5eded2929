// Dry/wet crossfader: kValue -1 is dry only, 0 both at unity, 1 wet only, with quadratic fades and
// a per-sample glide when the position moves.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

struct NanoCrossfader
{
    const float *input1 = nanoSharedContext(); // dry
    const float *input2 = nanoSharedContext(); // wet
    float output[kNanoMaxFrames] = {};
    NanoPort kValue;

    void init(float sampleRate);
    void render(int n);
};
