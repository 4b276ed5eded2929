/*
 * Turns shelf settings into biquad coefficients and hands them to the section as targets,
 * numerator first, then denominator. No function keeps state. With a = 1 (and g = 1) the two
 * halves are equal, so the shelf passes its input unchanged.
 */
#include "modules/effects/cookbook_shelves.h"

void set_cookbook_low_shelf(RampedBiquad &section, float a, float cosine, float slopeTerm)
{
    const float up = a + 1.0f, down = a - 1.0f;
    // At 0 Hz the coefficient sums are 4a^2(1 - cosine) over 4(1 - cosine), which leaves a gain of
    // a^2.
    section.setTargets(a * (up - down * cosine + slopeTerm), 2.0f * a * (down - up * cosine),
                       a * (up - down * cosine - slopeTerm), up + down * cosine + slopeTerm,
                       -2.0f * (down + up * cosine), up + down * cosine - slopeTerm);
}

void set_cookbook_high_shelf(RampedBiquad &section, float a, float cosine, float slopeTerm)
{
    const float up = a + 1.0f, down = a - 1.0f;
    section.setTargets(a * (up + down * cosine + slopeTerm), -2.0f * a * (down + up * cosine),
                       a * (up + down * cosine - slopeTerm), up - down * cosine + slopeTerm,
                       2.0f * (down - up * cosine), up - down * cosine - slopeTerm);
}

void set_first_order_low_shelf(RampedBiquad &section, float k, float a)
{
    section.setFirstOrderTargets(k * a + 1.0f, k * a - 1.0f, k / a + 1.0f, k / a - 1.0f);
}

void set_first_order_high_shelf(RampedBiquad &section, float k, float g, float a)
{
    section.setFirstOrderTargets(g + k * a, k * a - g, k * a + 1.0f, k * a - 1.0f);
}
