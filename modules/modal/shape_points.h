// Sample-point rows of positions given in metres on the struck shapes.
#pragma once

// Row of a position along a length sampled at n points, held to the first and last row.
int shape_point(float position, float length, int n);
// Row of the point (x, y) on a length x width surface whose grid side is the truncated root of
// the requested count (the solver rounds the root instead, so the two sides can differ): ix * s +
// iy, or ix + s * iy by columns.
int surface_point(float x, float y, float length, float width, int requested,
                  bool by_columns = false);
