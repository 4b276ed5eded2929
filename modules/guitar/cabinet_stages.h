// What the two cabinets do alike with their ring and their list of filter stages.
#pragma once

#include "modules/dsp/RampedBiquad.h"
#include "modules/guitar/cabinet_delay_ring.h"

namespace cabinet_stages
{
// Every stage at rate fs with 30-step ramps, and the comb read `delay` seconds (as a truncated
// single-precision product) behind the write position. False when the ring has no samples.
bool start(CabinetDelayRing &ring, RampedBiquad *const *stages, int count, float fs, float delay);
// Every stage on its design with cleared history.
void snap(RampedBiquad *const *stages, int count);
// snap, and the ring filled with zeros: silence in gives silence out at once.
void silence(CabinetDelayRing &ring, RampedBiquad *const *stages, int count);
} // namespace cabinet_stages
