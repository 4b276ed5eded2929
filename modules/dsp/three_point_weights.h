// Three-point (quadratic Lagrange) interpolation weights by 64 phases, process-wide: row k holds,
// for t = k / 64 - 0.5, the weights t (t - 1) / 2, 1 - t^2 and t (t + 1) / 2 of the newest,
// middle and oldest of three adjacent line samples.
#pragma once

#define THREE_POINT_ROWS 64

typedef struct t_three_point_weights
{
    float newest;
    float middle;
    float oldest;
} t_three_point_weights;

// The table, built on the first call from any thread.
const t_three_point_weights *three_point_weights(void);
