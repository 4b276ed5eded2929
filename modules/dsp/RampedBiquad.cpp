/*
 * Turns filter settings into biquad coefficients and runs samples through them while the
 * coefficients glide. A design call bounds frequency and Q, computes six coefficients and starts a
 * ramp for each; every tick then filters with the current values and moves the ramps one step on.
 * Coefficients are not divided by a0 beforehand: a0 glides like the rest and the tick divides by
 * it. The plain designs can jump to their targets, which also clears the history, while the
 * modulated ones only glide.
 */
#include "modules/dsp/RampedBiquad.h"

#include "modules/dsp/fast_exp2.h"

#include <initializer_list>
#include <math.h>

namespace
{
const float twoPi = 6.2831855f;
const float maximumOmega = 2.8274333f;    // 0.9 pi
const float minimumOmega = 0.0018849557f; // 0.0006 pi
const float sineAtMaximum = 0.30901703f;  // sin 0.9 pi
// This is -2 cos 0.9 pi, ready for use as a1.
const float minusTwoCosineAtMaximum = 1.902113f;

void start_ramp(t_smooth_var &ramp, float value, int32_t length)
{
    // The length is stored before rampTo runs, so the new ramp starts with the section's present
    // length.
    ramp.rampLength = length;
    ramp.rampTo(value);
}

// A Q that underflowed to 0 (a large negative modulation) would make alpha infinite and the
// section NaN for good; it stays a tiny positive number instead.
float bounded_two_q(float twoQ)
{
    // Written so that a NaN or a negative value also ends at the floor. As a sine is at most 1,
    // alpha stays at or below 1 / 2e-20 = 5e19, which a float can hold.
    return twoQ >= 2e-20f ? twoQ : 2e-20f;
}

// The bounds scale with the sample rate: at 44100 Hz they are 19845 Hz (0.45 of the rate) and
// about 13.2 Hz. A negative frequency ends at the lower one.
float clamped_omega(float frequency, float sampleRate)
{
    float omega = frequency * twoPi / sampleRate;
    if (!(omega <= maximumOmega)) // a NaN too
        omega = maximumOmega;
    if (omega < minimumOmega)
        omega = minimumOmega;
    return omega;
}

float capped_q(float q)
{
    return q < 100.0f ? q : 100.0f; // a NaN is capped too
}
} // namespace

void RampedBiquad::init(float newSampleRate, int32_t newRampLength)
{
    for (t_smooth_var *ramp : {&b0, &b1, &b2, &a0, &a1, &a2, &gain})
        *ramp = t_smooth_var{0.0f, 0.0f, 0.0f, 0, newRampLength};
    // The ticks divide by a0, so it must not be 0. With the b coefficients and the history at 0, a
    // section without a design yields 0 / 0.1 = 0 instead of a NaN that would stay in y1.
    a0.current = a0.target = 0.1f;
    gain.current = gain.target = 1.0f;
    rampLength = newRampLength;
    sampleRate = newSampleRate;
    clearHistory();
}

void RampedBiquad::setRampLength(int32_t length)
{
    // The section's own field has to change too, because start_ramp copies it into every ramp it
    // starts.
    rampLength = length;
    for (t_smooth_var *ramp : {&b0, &b1, &b2, &a0, &a1, &a2, &gain})
        ramp->rampLength = length;
}

void RampedBiquad::setTargets(float nb0, float nb1, float nb2, float na0, float na1, float na2,
                              float ngain)
{
    start_ramp(b0, nb0, rampLength);
    start_ramp(b1, nb1, rampLength);
    start_ramp(b2, nb2, rampLength);
    start_ramp(a0, na0, rampLength);
    start_ramp(a1, na1, rampLength);
    start_ramp(a2, na2, rampLength);
    start_ramp(gain, ngain, rampLength);
}

void RampedBiquad::setFirstOrderTargets(float nb0, float nb1, float na0, float na1)
{
    start_ramp(b0, nb0, rampLength);
    start_ramp(b1, nb1, rampLength);
    // These two are zeroed rather than ramped because tickFirstOrder neither reads nor steps them.
    b2 = t_smooth_var{0.0f, 0.0f, 0.0f, 0, rampLength};
    start_ramp(a0, na0, rampLength);
    start_ramp(a1, na1, rampLength);
    a2 = t_smooth_var{0.0f, 0.0f, 0.0f, 0, rampLength};
    start_ramp(gain, 1.0f, rampLength);
}

void RampedBiquad::setLowpass(float frequency, float q, bool jump)
{
    const float omega = clamped_omega(frequency, sampleRate);
    const float c = cosf(omega), s = sinf(omega);
    // Q is bounded on both sides: capped_q holds it at 100 and bounded_two_q keeps the divisor
    // above 0. For 11025 Hz at 44100 Hz and a Q of 0.5, omega is pi / 2 and alpha 1, giving b =
    // 0.5, 1, 0.5 and a = 2, 0, 0.
    const float alpha = s / bounded_two_q(2.0f * capped_q(q));
    setTargets(0.5f * (1.0f - c), 1.0f - c, 0.5f * (1.0f - c), 1.0f + alpha, -2.0f * c,
               1.0f - alpha);
    if (jump)
        snapToTargets();
}

void RampedBiquad::setHighpass(float frequency, float q, bool jump)
{
    const float omega = clamped_omega(frequency, sampleRate);
    const float c = cosf(omega), s = sinf(omega);
    const float alpha = s / bounded_two_q(2.0f * capped_q(q));
    // The b targets add up to 0, so a constant input is removed once the ramps have arrived.
    setTargets(0.5f * (1.0f + c), -1.0f - c, 0.5f * (1.0f + c), 1.0f + alpha, -2.0f * c,
               1.0f - alpha);
    if (jump)
        snapToTargets();
}

void RampedBiquad::setBandpass(float frequency)
{
    const float omega = clamped_omega(frequency, sampleRate);
    const float c = cosf(omega), s = sinf(omega);
    // The factor is 1 / (2 x 0.707). With b0 at half the sine, the gain at the centre is b0 /
    // alpha, about 0.707, not 1.
    const float alpha = 0.7072136f * s;
    setTargets(0.5f * s, 0.0f, -0.5f * s, 1.0f + alpha, -2.0f * c, 1.0f - alpha);
    snapToTargets();
}

RampedBiquad::SineCosine RampedBiquad::modulatedSineCosine(float omega, float frequencyModulation)
{
    float w = omega * fast_exp2(frequencyModulation);
    // The test is negated so that a NaN lands here too. An omega of 1 raised by two octaves gives
    // about 4, beyond 2.827, and takes the fixed values.
    if (!(w <= maximumOmega))
        return {sineAtMaximum, -0.5f * minusTwoCosineAtMaximum, true};
    if (w < minimumOmega)
        w = minimumOmega;
    return {sinf(w), cosf(w), false};
}

float RampedBiquad::modulatedTwoQ(float q, float qModulation)
{
    const float modulated = q * fast_exp2(qModulation);
    // A Q of 1 raised by 3 octaves returns about 16; a Q of 2 raised by 6 would be 128 and returns
    // 200, as does a NaN.
    return bounded_two_q(modulated <= 100.0f ? 2.0f * modulated : 200.0f);
}

void RampedBiquad::setLowpassModulated(float omega, float frequencyModulation, float q,
                                       float qModulation)
{
    const SineCosine sc = modulatedSineCosine(omega, frequencyModulation);
    const float alpha = sc.s / modulatedTwoQ(q, qModulation);
    // The constants are the formulas of the other branch at 0.9 pi: 0.5 x (1 + 0.9510565) =
    // 0.9755283, and twice that for b1.
    if (sc.fixed)
        setTargets(0.97552824f, 1.9510565f, 0.97552824f, 1.0f + alpha, minusTwoCosineAtMaximum,
                   1.0f - alpha);
    else
        setTargets(0.5f * (1.0f - sc.c), 1.0f - sc.c, 0.5f * (1.0f - sc.c), 1.0f + alpha,
                   -2.0f * sc.c, 1.0f - alpha);
}

void RampedBiquad::setBandpassModulated(float omega, float frequencyModulation, float q,
                                        float qModulation)
{
    const SineCosine sc = modulatedSineCosine(omega, frequencyModulation);
    const float alpha = sc.s / modulatedTwoQ(q, qModulation);
    // The centre gain is half / alpha, which equals Q, so raising Q makes the band louder as well
    // as narrower.
    const float half = sc.fixed ? 0.15450852f : 0.5f * sc.s;
    setTargets(half, 0.0f, -half, 1.0f + alpha, sc.fixed ? minusTwoCosineAtMaximum : -2.0f * sc.c,
               1.0f - alpha);
}

void RampedBiquad::setHighpassModulated(float omega, float frequencyModulation, float q,
                                        float qModulation)
{
    const SineCosine sc = modulatedSineCosine(omega, frequencyModulation);
    const float alpha = sc.s / modulatedTwoQ(q, qModulation);
    if (sc.fixed)
        setTargets(0.02447176f, -0.04894352f, 0.02447176f, 1.0f + alpha, minusTwoCosineAtMaximum,
                   1.0f - alpha);
    else
        setTargets(0.5f * (1.0f + sc.c), -(1.0f + sc.c), 0.5f * (1.0f + sc.c), 1.0f + alpha,
                   -2.0f * sc.c, 1.0f - alpha);
}

void RampedBiquad::setNotchModulated(float omega, float frequencyModulation, float q,
                                     float qModulation)
{
    const SineCosine sc = modulatedSineCosine(omega, frequencyModulation);
    const float alpha = sc.s / modulatedTwoQ(q, qModulation);
    const float minusTwoC = sc.fixed ? minusTwoCosineAtMaximum : -2.0f * sc.c;
    // b1 and a1 share one target, which puts the zeros exactly at the notch frequency and leaves a
    // gain of 1 for a constant input.
    setTargets(1.0f, minusTwoC, 1.0f, 1.0f + alpha, minusTwoC, 1.0f - alpha);
}

float RampedBiquad::step(float input, float x)
{
    // `input` enters only the b0 term while the history records x, so an offset added by the
    // caller is not carried into later x1 and x2 terms.
    const float y = (input * b0.current + x1 * b1.current + x2 * b2.current - y1 * a1.current -
                     y2 * a2.current) /
                    a0.current;
    // Ramps move after the output is computed, so each sample is filtered with one consistent set
    // of coefficients.
    stepRamps();
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

float RampedBiquad::tick(float x)
{
    // The offset keeps a decaying tail out of the slow denormal range. Since the history holds the
    // bare x, the b1 and b2 terms cannot cancel it, even in a high-pass.
    return step(x + 1e-22f, x);
}

float RampedBiquad::tickWithoutOffset(float x)
{
    return step(x, x);
}

float RampedBiquad::tickFirstOrder(float x)
{
    const float y = ((x + 1e-22f) * b0.current + x1 * b1.current - y1 * a1.current) / a0.current;
    b0.step();
    b1.step();
    a0.step();
    a1.step();
    // x2 and y2 stay as they were, so a later second-order tick would read those older values.
    x1 = x;
    y1 = y;
    return y;
}

void RampedBiquad::stepRamps()
{
    b0.step();
    b1.step();
    b2.step();
    a0.step();
    a1.step();
    a2.step();
    gain.step();
}

void RampedBiquad::snapToTargets()
{
    for (t_smooth_var *ramp : {&b0, &b1, &b2, &a0, &a1, &a2, &gain})
        ramp->snapToTarget();
    // The stored outputs belong to the old coefficients, so the section restarts from silence.
    clearHistory();
}

void RampedBiquad::clearHistory()
{
    x1 = x2 = y1 = y2 = 0.0f;
}
