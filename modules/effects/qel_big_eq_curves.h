// The six stored curves of the six-band equaliser, one table per process for every instance:
// curve 0 is the edit slot that an instance writes when it leaves it, curves 1 to 5 are fixed.
// Instances on different host threads never see the edit slot half-written.
#pragma once

#include <stdint.h>

#define QEL_BIG_EQ_BANDS  6
#define QEL_BIG_EQ_CURVES 6

typedef struct t_qel_big_eq_curve
{
    int32_t on[QEL_BIG_EQ_BANDS];
    int32_t type[QEL_BIG_EQ_BANDS];
    float gain[QEL_BIG_EQ_BANDS]; // dB
    float frequency[QEL_BIG_EQ_BANDS];
    float q[QEL_BIG_EQ_BANDS];
    float main_gain; // dB
} t_qel_big_eq_curve;

// A consistent copy of curve 0 to 5 (any other number reads curve 0).
void qel_big_eq_curve_read(int curve, t_qel_big_eq_curve *out);
// Overwrites curve 0. When another instance is writing it at the same moment, that write is kept
// and this one dropped: either way the slot holds one instance's whole curve.
void qel_big_eq_curve_store_edit(const t_qel_big_eq_curve *curve);
