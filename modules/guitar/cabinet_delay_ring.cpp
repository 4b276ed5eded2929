/*
 * Owns the cabinets' zero-initialised sample buffer; a failed allocation leaves a null pointer
 * instead of throwing.
 */
#include "modules/guitar/cabinet_delay_ring.h"

#include <new>
#include <string.h>

CabinetDelayRing::CabinetDelayRing() : samples(new (std::nothrow) float[size]()) {}

CabinetDelayRing::~CabinetDelayRing()
{
    delete[] samples;
}

void CabinetDelayRing::setDelay(uint32_t frames)
{
    // The limit of 4095 matters because 4096 would mask to 0. Unsigned wrap-around keeps the
    // subtraction valid: write 10 and 100 frames give read 4006.
    read = (write - (frames < mask ? frames : mask)) & mask;
}

void CabinetDelayRing::clear()
{
    if (samples != nullptr)
        memset(samples, 0, size * sizeof(float));
}
