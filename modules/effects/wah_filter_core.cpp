/*
 * Filters one sample at a time while two layers of ramps keep changes smooth: cutoff and resonance
 * step at each redesign, and the coefficients they produce step at each sample. A module calls
 * wah_core_init once, wah_core_sample for each sample and wah_core_block_end after the block. All
 * state lives in the caller's t_wah_filter_core. The on and fading flags are separate because a
 * filter that has been switched off must keep running until its fade-out lands.
 */
#include "modules/effects/wah_filter_core.h"

#include "modules/dsp/fast_exp2.h"
#include "parameters/parameter_math.h"

#include <initializer_list>
#include <math.h>

namespace
{
// Must stay below the 401 samples between redesigns, so that each glide lands before the next one
// starts.
const int32_t coefficientSteps = 30;
// Ten redesigns are 4010 samples, about 91 ms at 44.1 kHz.
const int32_t parameterSteps = 10;  // redesigns over which cutoff and resonance glide
const int32_t redesignPeriod = 400; // the countdown restarts here: a redesign every 401 samples
const float minimumOmega = 0.0018849557f; // 2 pi x 0.0003
const float maximumOmega = 2.8274333f;    // 0.9 pi
// Q of designs 5 and 6 at 2200 Hz; beyond that their formula falls to 0 at 2642.5 Hz and below.
const float sweepQFloor = 3.0f;

// The order of the comparisons sends a frequency that is not a number to range.low.
float held(float f, const t_wah_range &range)
{
    if (range.low > range.high)
        return f;
    return f > range.high ? range.high : (f >= range.low ? f : range.low);
}

// Puts a ramp at rest on value; steps is the length its later glides will take.
void ramp_at(t_smooth_var &v, float value, int32_t steps)
{
    v = t_smooth_var{value, value, 0.0f, 0, steps};
}

// The coefficients are not normalised: a0 glides like the others and wah_core_sample divides by
// it.
struct Design
{
    float b0, b1, b2, a0, a1, a2, gain;
};

// The coefficients of design s at the base cutoff g; false for a design the module does not
// offer, or one whose numbers would not be finite.
bool wah_design(t_wah_filter_core *c, int s, float g, float q0, float m, float l,
                const t_wah_designs &designs, float sampleRate, Design &d)
{
    if (s < 0 || s >= designs.count || s > 6)
        return false;
    const float e = fast_exp2(m);
    float f = g * e, q = q0, gain = 1.0f;
    if (s == 0)
    {
        // The resonance parameter is ignored here: Q falls and gain rises with frequency. At 976
        // Hz Q is 5 and the gain 1; at 2200 Hz they are about 2.22 and 2.59.
        f = held(f, designs.design0);
        q = fminf(4880.0005f / f, 100.0f);
        gain = powf(f / 976.0f, 1.173f);
    }
    else if (s >= 5)
    {
        // Design 5 moves by the linear offset l, design 6 by the octave factor. Q and gain both
        // fall linearly with frequency, the gain in decibels: 430 Hz gives Q 15 and 17 dB, 2200 Hz
        // gives Q 3 and 16 dB.
        f = s == 5 ? held(g + l, designs.design5) : held(f, designs.design6);
        q = fmaxf(fminf(15.0f - 12.0f * (f - 430.0f) / 1770.0f, 100.0f), sweepQFloor);
        gain = powf(10.0f, (17.0f - (f - 430.0f) / 1770.0f) / 20.0f);
    }
    // At 44.1 kHz the limits are about 13 Hz and 19845 Hz, which keeps the design below half the
    // sample rate.
    float w = 6.2831855f * f / sampleRate;
    w = w > maximumOmega ? maximumOmega : (w >= minimumOmega ? w : minimumOmega);
    c->omega = w;
    const float cw = cosf(w), sw = sinf(w), alpha = sw / (2.0f * q);
    switch (s)
    {
        // A band-pass whose peak gain equals q, so raising the resonance also makes it louder.
        case 0:
        case 2:
            d = {0.5f * sw, 0.0f, -0.5f * sw, 1.0f + alpha, -2.0f * cw, 1.0f - alpha, gain};
            break;
        case 1:
            d = {0.5f * (1.0f - cw), 1.0f - cw, 0.5f * (1.0f - cw), 1.0f + alpha, -2.0f * cw,
                 1.0f - alpha,       gain};
            break;
        case 3:
            d = {0.5f * (1.0f + cw), -(1.0f + cw), 0.5f * (1.0f + cw), 1.0f + alpha, -2.0f * cw,
                 1.0f - alpha,       gain};
            break;
        case 4:
            d = {1.0f, -2.0f * cw, 1.0f, 1.0f + alpha, -2.0f * cw, 1.0f - alpha, gain};
            break;
        default:
        {
            // A band-pass built by backward differences, with w and q used directly instead of
            // through the sine and cosine.
            const float k = w / q;
            d = {2.0f * k, -2.0f * k, 0.0f, 1.0f + k + w * w, -(2.0f + k), 1.0f, gain};
            break;
        }
    }
    // A modulation far beyond the ranges can drive the frequency to infinity.
    return isfinite(d.b0) && isfinite(d.b1) && isfinite(d.b2) && isfinite(d.a0) && isfinite(d.a1) &&
           isfinite(d.a2) && isfinite(d.gain) && d.a0 != 0.0f;
}

void wah_redesign(t_wah_filter_core *c, int s, float m, float l, float factor,
                  const t_wah_designs &designs, float sampleRate)
{
    c->cutoff.step();
    c->resonance.step();
    Design d;
    // A refused design leaves the ramps on their earlier targets. Q stops at 100 even if the
    // resonance goes higher.
    if (wah_design(c, s, c->cutoff.current * factor, fminf(c->resonance.current, 100.0f), m, l,
                   designs, sampleRate, d))
    {
        c->b0.rampTo(d.b0);
        c->b1.rampTo(d.b1);
        c->b2.rampTo(d.b2);
        c->a0.rampTo(d.a0);
        c->a1.rampTo(d.a1);
        c->a2.rampTo(d.a2);
        c->gain.rampTo(d.gain);
    }
    // Samples remembered from another design would ring through the new one. The selector is
    // recorded even when refused, so the memory is cleared once and not at each redesign.
    if (s != c->design)
    {
        c->x1 = c->x2 = c->y1 = c->y2 = 0.0f;
        c->design = s;
    }
}
} // namespace

void wah_core_init(t_wah_filter_core *c, float sampleRate, float cutoff, float resonance,
                   int design)
{
    for (t_smooth_var *v : {&c->b0, &c->b1, &c->b2, &c->a0, &c->a1, &c->a2})
        ramp_at(*v, 0.0f, coefficientSteps);
    ramp_at(c->a0, 0.1f, coefficientSteps); // keeps the filter defined until the first design
    ramp_at(c->gain, 1.0f, coefficientSteps);
    ramp_at(c->cutoff, cutoff, parameterSteps);
    ramp_at(c->resonance, resonance, parameterSteps);
    // The fade lasts 50 ms, 2205 steps at 44.1 kHz, and starts at rest on the filtered signal to
    // match on = 1.
    ramp_at(c->fade, 1.0f, parameter_math::truncToInt(0.05f * sampleRate));
    c->on = 1;
    c->fading = 0;
    c->omega = 0.0f;
    wah_core_clear(c, design);
}

void wah_core_clear(t_wah_filter_core *c, int design)
{
    c->countdown = 0;
    c->x1 = c->x2 = c->y1 = c->y2 = 0.0f;
    c->design = design;
}

void wah_core_snap(t_wah_filter_core *c, bool on)
{
    c->fade.current = c->fade.target = on ? 1.0f : 0.0f;
    c->fade.remaining = 0;
    c->on = on ? 1 : 0;
    c->fading = 0;
}

void wah_core_aim_cutoff(t_wah_filter_core *c, float cutoff, float octaves)
{
    c->cutoff.rampTo(cutoff * fast_exp2(octaves));
}

void wah_core_switch(t_wah_filter_core *c, bool on, bool loaded)
{
    if (loaded)
    {
        wah_core_snap(c, on);
        return;
    }
    // Switching on restarts the fade from dry, even halfway through a fade-out; switching off
    // continues from the current share.
    if (on)
    {
        c->fade.current = 0.0f;
        c->fade.rampTo(1.0f);
        c->on = 1;
        c->fading = 1;
        return;
    }
    if (c->on == 0)
        return;
    c->fade.rampTo(0.0f);
    c->on = 0;
    c->fading = 1;
}

float wah_core_sample(t_wah_filter_core *c, float x, int s, float m, float l, float factor,
                      const t_wah_designs &designs, float sampleRate)
{
    // The decrement comes first, so a countdown of 0 redesigns at once. From 400, the next 400
    // samples bring it to 0 and the 401st redesigns.
    if (--c->countdown < 0)
    {
        c->countdown = redesignPeriod;
        wah_redesign(c, s, m, l, factor, designs, sampleRate);
    }
    // The tiny offset keeps the input memory out of the denormal range during silence, where
    // arithmetic can be slow.
    const float x0 = x + 1e-22f;
    const float y = (c->b0.current * x0 + c->b1.current * c->x1 + c->b2.current * c->x2 -
                     c->a1.current * c->y1 - c->a2.current * c->y2) /
                    c->a0.current;
    // The gain stays outside the recursion: y1 and y2 hold the plain output, so a gliding gain is
    // not fed back.
    const float out = c->gain.current * y;
    c->x2 = c->x1;
    c->x1 = x0;
    c->y2 = c->y1;
    c->y1 = y;
    c->b0.step();
    c->b1.step();
    c->b2.step();
    c->a0.step();
    c->a1.step();
    c->a2.step();
    c->gain.step();
    return out;
}

void wah_core_block_end(t_wah_filter_core *c, const float *in, float *out, int n)
{
    if (c->on != 0 && c->fading == 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        const float f = c->fade.current;
        out[i] = (1.0f - f) * in[i] + f * out[i];
        c->fade.step();
    }
    // A fade longer than the block carries on in the next: 2205 steps in blocks of 64 land in the
    // 35th.
    if (c->fade.current == c->fade.target)
        c->fading = 0;
}
