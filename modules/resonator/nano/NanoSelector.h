// Control node: kOutValue is the input chosen by kSelector (0 to 2); only that input is updated.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"
#include "modules/resonator/nano/NanoValueSlot.h"

struct NanoSelector
{
    NanoPort kSelector;
    NanoPort kIn1;
    NanoPort kIn2;
    NanoPort kIn3;
    NanoValueSlot kOutValue;

    void init(float sampleRate);
    void process();
};
