/*
 * Supplies one shared block of zeros as the default audio input.
 */
#include "modules/resonator/nano/NanoSharedContext.h"

namespace
{
const float silentInput[kNanoMaxFrames] = {};
}

const float *nanoSharedContext()
{
    return silentInput;
}
