/*
 * Multiplies two or three control ports into one value per process() call. init() fixes the number
 * of factors, and each port starts at 1, so one left at its default does not alter the product.
 */
#include "modules/resonator/nano/NanoMultiply.h"

void NanoMultiply::init(float, int inputs)
{
    kIn1.init("kIn1", kNanoLowest, kNanoHighest, kNanoRampImmediate, 1.0f);
    kIn2.init("kIn2", kNanoLowest, kNanoHighest, kNanoRampImmediate, 1.0f);
    kIn3.init("kIn3", kNanoLowest, kNanoHighest, kNanoRampImmediate, 1.0f);
    kOutValue = {"kOutValue", 0.0f};
    threeInputs = inputs == 3;
}

void NanoMultiply::process()
{
    kIn1.update();
    kIn2.update();
    if (threeInputs)
    {
        kIn3.update();
        kOutValue.value = kIn2.current * kIn3.current * kIn1.current;
    }
    else
        kOutValue.value = kIn2.current * kIn1.current;
}
