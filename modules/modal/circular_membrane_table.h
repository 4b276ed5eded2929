// Mode table of a circular membrane fixed at its rim: one mode per Bessel zero z(m, s), its
// frequency ratio z / z(0, 1) and its shape J_m(z r) sampled along a diameter, r from -1 to 1.
#pragma once

// The largest mode count the table is built for; larger counts are held to it.
#define CIRCULAR_MEMBRANE_MAX_MODES 71

// Writes the n lowest modes: ratios[0..n - 1] (the array also takes the sorted candidates, at most
// 121 values), shapes[q * P + l] for l = 0..P - 1 with P = n + 21 points, stored in *points.
// A count below 1 builds no mode.
void qel_resonator_compute_circular_membrane_ratios(double *ratios, double *shapes, int n,
                                                    int *points);
