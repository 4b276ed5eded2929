/*
 * Prepares, settles and empties a delay ring together with a caller-owned list of filter stages.
 */
#include "modules/guitar/cabinet_stages.h"

#include <stdint.h>

namespace cabinet_stages
{
bool start(CabinetDelayRing &ring, RampedBiquad *const *stages, int count, float fs, float delay)
{
    // Tested first, so a refused start leaves the stages untouched.
    if (!ring.allocated())
        return false;
    for (int k = 0; k < count; ++k)
        stages[k]->init(fs, RampedBiquad::defaultRampLength);
    // The cast drops the fraction, and setDelay limits the result to 4095 frames.
    ring.setDelay((uint32_t)(delay * fs));
    return true;
}

void snap(RampedBiquad *const *stages, int count)
{
    for (int k = 0; k < count; ++k)
        stages[k]->snapToTargets();
}

void silence(CabinetDelayRing &ring, RampedBiquad *const *stages, int count)
{
    snap(stages, count);
    ring.clear();
}
} // namespace cabinet_stages
