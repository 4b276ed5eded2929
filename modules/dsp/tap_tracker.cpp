/*
 * Positions a read tap: placing sets delay, row and weights, then restarting derives the read
 * index and clears the held samples.
 */
#include "modules/dsp/tap_tracker.h"

#include <math.h>

double tap_tracker_hold(double delay)
{
    if (!(delay == delay))
        return 0.0;
    if (delay > TAP_MAX_DELAY)
        return TAP_MAX_DELAY;
    return delay < -TAP_MAX_DELAY ? -TAP_MAX_DELAY : delay;
}

void tap_tracker_place(t_tap_tracker *t, double delay, int write)
{
    delay = tap_tracker_hold(delay);
    const double whole = floor(delay);
    t->whole = (int32_t)whole;
    // Floor keeps the row within 0 to 63 for negative delays too: -0.25 gives whole -1 and row 48.
    t->row = (int32_t)((delay - whole) * 64.0);
    t->weights = three_point_weights()[t->row];
    tap_tracker_restart(t, write);
}

void tap_tracker_restart(t_tap_tracker *t, int write)
{
    // Unsigned subtraction wraps, so write 5 with whole 10 masks to 8187.
    t->read = (int32_t)((unsigned)write - (unsigned)t->whole) & TAP_LINE_MASK;
    tap_tracker_clear(t);
}

void tap_tracker_clear(t_tap_tracker *t)
{
    t->newest = t->middle = t->oldest = 0.0f;
}
