// Control node: kOutValue = log2(kValue), from the latched value without a ramp.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoValueSlot.h"

struct NanoLog2
{
    NanoPort kValue;
    NanoValueSlot kOutValue;

    void init(float sampleRate);
    void process();
};
