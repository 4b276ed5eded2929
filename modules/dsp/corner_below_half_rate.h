// Filter corners held below half the sample rate. A bilinear or cookbook design whose corner lies
// at or beyond half the rate puts a pole on or outside the unit circle, and the filter's output
// grows until it is no number; a corner below the hold is returned as it is, bit for bit.
#pragma once

// The corner, or 0.49 times the rate when it lies there or above. Corner and rate share one
// scale: a frequency in Hz with the rate in Hz, or an angular term (2 pi f, pi f) with the rate
// scaled by the same factor.
static inline float corner_below_half_rate(float corner, float rate)
{
    const float top = 0.49f * rate;
    return corner < top ? corner : top;
}
