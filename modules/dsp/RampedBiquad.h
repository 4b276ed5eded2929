// One second-order IIR section in direct form I whose six coefficients glide to new targets over
// the section's ramp length (30 samples unless the owner sets another), so a playing filter never
// jumps. Low-pass, band-pass and high-pass designs by frequency in Hz or by a modulated omega in
// radians per sample; owners with designs of their own set raw targets. A seventh ramp, the gain,
// is set to 1 by every design and stepped with the others, but never applied here.
#pragma once

#include "modules/dsp/smooth_var.h"

#include <stdint.h>

struct RampedBiquad
{
    t_smooth_var b0{}, b1{}, b2{}, a0{}, a1{}, a2{}, gain{};
    int32_t rampLength = 30;
    float sampleRate = 44100.0f;
    float x1 = 0.0f, x2 = 0.0f; // the last and the last-but-one input
    float y1 = 0.0f, y2 = 0.0f; // the last and the last-but-one output

    static constexpr int32_t defaultRampLength = 30;

    // The state after construction: coefficients 0 but a0 0.1, gain 1, no ramp running, history
    // clear, every ramp length `newRampLength`.
    void init(float newSampleRate, int32_t newRampLength = defaultRampLength);
    // The length of every ramp started from now on, and of the section.
    void setRampLength(int32_t length);

    void setLowpass(float frequency, float q, bool jump);
    void setHighpass(float frequency, float q, bool jump);
    void setBandpass(float frequency); // fixed Q of 0.707; always jumps

    // omega in radians per sample, moved by frequencyModulation octaves; q moved by
    // qModulation octaves. These glide and never jump.
    void setLowpassModulated(float omega, float frequencyModulation, float q, float qModulation);
    void setBandpassModulated(float omega, float frequencyModulation, float q, float qModulation);
    void setHighpassModulated(float omega, float frequencyModulation, float q, float qModulation);
    void setNotchModulated(float omega, float frequencyModulation, float q, float qModulation);

    // Raw targets under the glide rule, in the order b0, b1, b2, a0, a1, a2, then the gain.
    void setTargets(float nb0, float nb1, float nb2, float na0, float na1, float na2,
                    float ngain = 1.0f);
    // A first-order design: b0, b1, a0, a1 glide; b2 and a2 are 0 at once.
    void setFirstOrderTargets(float nb0, float nb1, float na0, float na1);

    float tick(float x);
    // As tick, without the 1e-22 offset on the input.
    float tickWithoutOffset(float x);
    // b0, b1, a0 and a1 over x1 and y1 only; steps those four ramps.
    float tickFirstOrder(float x);
    // Advances all seven ramps one step, for owners that filter with the coefficients themselves.
    void stepRamps();

    // Every ramp lands on its target at once, and the history is cleared.
    void snapToTargets();
    void clearHistory();

    // The modulated designs' sine and cosine of omega x 2^modulation: clamped to at least 0.0006
    // pi, and beyond 0.9 pi (or for a NaN) the values at 0.9 pi.
    struct SineCosine
    {
        float s;
        float c;
        bool fixed; // beyond 0.9 pi: callers use the listed constants
    };
    static SineCosine modulatedSineCosine(float omega, float frequencyModulation);
    // 2 Q for q x 2^qModulation, with Q held at 100.
    static float modulatedTwoQ(float q, float qModulation);

private:
    // One direct-form step on `input` that records x in the history.
    float step(float input, float x);
};
