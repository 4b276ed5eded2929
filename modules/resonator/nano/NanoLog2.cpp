/*
 * Latches the port's source and publishes its base-2 logarithm: 8 gives 3, 0 minus infinity.
 */
#include "modules/resonator/nano/NanoLog2.h"

#include <math.h>

void NanoLog2::init(float)
{
    kValue.init("kValue", kNanoLowest, kNanoHighest, kNanoRampImmediate, 1.0f);
    kOutValue = {"kOutValue", 0.0f};
}

void NanoLog2::process()
{
    kValue.latch(*kValue.source);
    kOutValue.value = log2f(kValue.value);
}
