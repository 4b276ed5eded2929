// Bessel functions of the first kind in single precision: rational approximations below |x| = 8,
// asymptotic forms above, and the recurrences (upward above the order, Miller's downward below)
// for higher orders; and the positive zeros of the first twenty orders.
#pragma once

#ifdef __cplusplus
extern "C"
{
#endif

    float bessel_j0(float x);
    float bessel_j1(float x);
    // Order n >= 2; orders 0 and 1 belong to bessel_j0 and bessel_j1.
    float bessel_jn(int n, float x);
    // Any order n >= 0.
    float bessel_j(int n, float x);
    // The index-th positive zero (index from 1) of J_order. Orders 0 to 19 and indices 1 to 20
    // come from a table that the first such call fills, once per process on whichever thread
    // asks first; any other pair gets the estimate (index - 0.25 + order / 2) pi.
    float bessel_zero(int order, int index);

#ifdef __cplusplus
}
#endif
