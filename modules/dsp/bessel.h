// Bessel functions of the first kind in single precision: rational approximations below |x| = 8,
// asymptotic forms above, and the recurrences (upward above the order, Miller's downward below)
// for higher orders.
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

#ifdef __cplusplus
}
#endif
