/*
 * Builds the table once under call_once, so threads that call together wait for finished rows and
 * later calls only return the pointer.
 */
#include "modules/dsp/three_point_weights.h"

#include <mutex>

static t_three_point_weights three_point_table[THREE_POINT_ROWS];
static std::once_flag three_point_once;

static void three_point_fill(void)
{
    for (int k = 0; k < THREE_POINT_ROWS; ++k)
    {
        // Row 0 has t = -0.5 and weights 0.375, 0.75, -0.125; row 32 has t = 0 and passes the
        // middle sample alone.
        const float t = (float)k / 64.0f - 0.5f;
        three_point_table[k] = {t * (t - 1.0f) / 2.0f, 1.0f - t * t, t * (t + 1.0f) / 2.0f};
    }
}

const t_three_point_weights *three_point_weights(void)
{
    std::call_once(three_point_once, three_point_fill);
    return three_point_table;
}
