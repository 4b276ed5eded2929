// Shelving designs of the audio-EQ cookbook for RampedBiquad sections, unnormalised (the section
// divides by a0). The second-order shelves take A (the square root of the shelf gain), cos w0 and
// the slope term 2 sqrt(A) alpha, which each equaliser forms in its own way; the first-order ones
// take K = tan(w0 / 2). New coefficients become targets under the section's glide rule.
#pragma once

#include "modules/dsp/RampedBiquad.h"

// An angle w0 (radians per sample) held at 0.98 pi, 0.49 of the rate: at or beyond half the rate
// the poles leave the unit circle. Designs whose frequency can reach it at low rates use it;
// nothing changes at rates above about twice their top frequency.
inline float held_below_half_rate(float angle)
{
    return angle < 3.0787608f ? angle : 3.0787608f;
}

// Gain A^2 at 0 Hz, 1 at half the rate.
void set_cookbook_low_shelf(RampedBiquad &section, float a, float cosine, float slopeTerm);
// Gain 1 at 0 Hz, A^2 at half the rate.
void set_cookbook_high_shelf(RampedBiquad &section, float a, float cosine, float slopeTerm);
// Gain A^2 at 0 Hz, 1 at half the rate; b2 and a2 are 0 at once.
void set_first_order_low_shelf(RampedBiquad &section, float k, float a);
// Gain 1 at 0 Hz, g = A^2 at half the rate; b2 and a2 are 0 at once.
void set_first_order_high_shelf(RampedBiquad &section, float k, float g, float a);
