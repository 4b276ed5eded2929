/*
 * Latches the port's source and publishes 2 to that power, approximately: 3 gives about 8.
 */
#include "modules/resonator/nano/NanoExp2.h"

#include "modules/dsp/fast_exp2.h"

void NanoExp2::init(float)
{
    kValue.init("kValue", kNanoLowest, kNanoHighest, kNanoRampImmediate, 0.0f);
    kOutValue = {"kOutValue", 0.0f};
}

void NanoExp2::process()
{
    kValue.latch(*kValue.source);
    kOutValue.value = fast_exp2(kValue.value);
}
