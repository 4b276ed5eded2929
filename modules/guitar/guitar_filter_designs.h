// Filter designs of the class-based guitar effects, as raw targets for a RampedBiquad under its
// glide rule; the caller snaps the section when the design must take effect at once. c is an
// angular frequency (2 pi f) in radians per second, formed in single precision over the
// section's sample rate.
#pragma once

#include "modules/dsp/RampedBiquad.h"

namespace guitar_filter
{
// w = c / fs held to 0.0006 pi .. 0.9 pi, with alpha = f x sin w (f is 1 / 2Q).
void setHighpass2(RampedBiquad &section, float c, float f);
void setLowpass2(RampedBiquad &section, float c, float f);
// A peak of amplitude a (alpha = q x sin w, w not held); the fixed form takes alpha x A and
// alpha / A as alpha times the two given factors.
void setPeak(RampedBiquad &section, float c, float q, float a);
void setFixedPeak(RampedBiquad &section, float c, float q, float timesA, float overA);
// b0 = 1, b1 = -1, a0 = 1 + K, a1 = K - 1 with K = c / fs (no tangent).
void setFirstOrderHighpass(RampedBiquad &section, float c);
// y = W x + (1 - W) y1 with W = c / fs, held to at most 1.
void setOnePoleLowpass(RampedBiquad &section, float c);
// First-order shelves of linear gain g: the low shelf gives g at 0 Hz and 1 at half the rate,
// the high shelf 1 at 0 Hz and g at half the rate.
void setLowShelf(RampedBiquad &section, float c, float g);
void setHighShelf(RampedBiquad &section, float c, float g);
} // namespace guitar_filter
