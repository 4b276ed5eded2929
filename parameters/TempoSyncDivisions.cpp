#include "parameters/TempoSyncDivisions.h"

#include <math.h>

namespace qel
{
// Groups of a straight value, its dotted value and 4/3 of it; the first entry is 4/3 of 1/16.
const float tempoDivisionRatios[TEMPO_SYNC_DIVISION_COUNT] = {
    1.0f / 12.0f, 1.0f / 8.0f, 3.0f / 16.0f, 1.0f / 6.0f,  1.0f / 4.0f, 3.0f / 8.0f,
    1.0f / 3.0f,  1.0f / 2.0f, 3.0f / 4.0f,  2.0f / 3.0f,  1.0f,        3.0f / 2.0f,
    4.0f / 3.0f,  2.0f,        3.0f,         8.0f / 3.0f,  4.0f,        6.0f,
    16.0f / 3.0f, 8.0f,        12.0f,        32.0f / 3.0f, 16.0f,       24.0f};

int tempoDivisionFromMidi(float x)
{
    const float slice = x * 0.18897638f; // 24 / 127
    if (!(slice >= 0.0f))                // NaN too
        return 0;
    if (slice >= (float)(TEMPO_SYNC_DIVISION_COUNT - 1))
        return TEMPO_SYNC_DIVISION_COUNT - 1;
    return (int)slice;
}

float tempoDivisionToMidi(int index)
{
    return ((float)index * 127.0f + 63.5f) * 0.041666668f; // divided by 24
}

int nearestTempoDivision(float ratio)
{
    int best = 0;
    float bestDistance = fabsf(ratio - tempoDivisionRatios[0]);
    for (int i = 1; i < TEMPO_SYNC_DIVISION_COUNT; ++i)
    {
        const float distance = fabsf(ratio - tempoDivisionRatios[i]);
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}
} // namespace qel
