// Fifth-order polynomial approximation of sin 2 pi x over one period, x in [0, 1): the pan law of
// the voice amplifier and the waveform of the voice LFOs and the gated vibrato.
#pragma once

static inline float sine_polynomial(float x)
{
    const float x2 = x * x;
    const float x3 = x2 * x;
    const float x4 = x3 * x;
    const float x5 = x4 * x;
    return 6.094263f * x + 6.094263f * x2 - 85.31969f * x3 + 121.88526f * x4 - 48.754105f * x5;
}
