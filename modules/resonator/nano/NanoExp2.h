// Control node: kOutValue = 2^kValue by the fast polynomial, from the latched value without a ramp.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoValueSlot.h"

struct NanoExp2
{
    NanoPort kValue;
    NanoValueSlot kOutValue;

    void init(float sampleRate);
    void process();
};
