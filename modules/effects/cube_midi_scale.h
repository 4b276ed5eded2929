// The cubic MIDI scales of the older modulation-delay effects: delays of up to 4,096 samples and
// modulation depths of up to 1 from a 0..127 value, and their answers (not clamped to 0..127;
// beyond the int range they saturate, and a value with no cube root answers 0).
#pragma once

#include "parameters/parameter_math.h"

#include <math.h>

// 4,096 x (v / 127)^3 samples, the cube formed in double precision.
inline float cube_delay_samples(float v)
{
    const double r = (double)v * 0.007874016;
    return parameter_math::toFloat(r * r * r * 4096.0);
}

inline int cube_delay_midi(float samples)
{
    return parameter_math::truncToInt(powf(samples * 0.00024414063f, 0.33333334f) * 127.0f + 0.5f);
}

// (v / 128)^3.
inline float cube_depth(float v)
{
    const double r = (double)v * 0.0078125;
    return parameter_math::toFloat(r * r * r);
}

inline int cube_depth_midi(float depth)
{
    return parameter_math::truncToInt(powf(depth, 0.33333334f) * 128.0f + 0.5f);
}

// trunc(scale x value + offset), saturating.
inline int scaled_midi(float value, float scale, float offset)
{
    return parameter_math::truncToInt((double)(scale * value + offset));
}
