/*
 * Maps metre positions to the nearest sampled row, counting interior points from 0.
 */
#include "modules/modal/shape_points.h"

#include <math.h>

int shape_point(float position, float length, int n)
{
    // With n = 10, halfway gives 5.9 and row 4.
    const double f = (double)(position / length * (float)(n + 1)) + 0.4;
    // The negated test also sends NaN to the last row.
    if (!(f < (double)n + 1.0))
        return n - 1;
    const int i = f >= 0.0 ? (int)f - 1 : -1;
    return i < 0 ? 0 : i;
}

int surface_point(float x, float y, float length, float width, int requested, bool by_columns)
{
    const int s = (int)sqrtf((float)requested);
    const int ix = shape_point(x, length, s), iy = shape_point(y, width, s);
    return by_columns ? ix + s * iy : ix * s + iy;
}
