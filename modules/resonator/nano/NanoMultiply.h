// Control node: kOutValue is the product of two inputs, or of three in the three-input form.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoValueSlot.h"

struct NanoMultiply
{
    NanoPort kIn1;
    NanoPort kIn2;
    NanoPort kIn3;
    NanoValueSlot kOutValue;
    bool threeInputs = false;

    void init(float sampleRate, int inputs = 2);
    void process();
};
