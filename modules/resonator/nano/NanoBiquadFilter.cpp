/*
 * Filters audio with a second-order section whose coefficients are worked out again only in blocks
 * where a port changed. The last two inputs and outputs are carried from block to block, so
 * consecutive renders join without a break. render does not check n, so the caller must pass a
 * count the buffers can hold.
 */
#include "modules/resonator/nano/NanoBiquadFilter.h"

#include <math.h>

template <NanoBiquadResponse response>
float NanoBiquadFilter<response>::omega(float cutoff, float rate)
{
    // At 44100 Hz the limits correspond to about 13.2 Hz and 20948 Hz.
    const float w = 6.2831855f * cutoff / rate;
    // 0.0006 pi to 0.95 pi
    return w < 0.0018849557f ? 0.0018849557f : (w > 2.984513f ? 2.984513f : w);
}

template <NanoBiquadResponse response>
void NanoBiquadFilter<response>::init(float newSampleRate)
{
    sampleRate = newSampleRate;
    kCutoff.init("kCutoff", 0.01f, newSampleRate * 0.5f, kNanoRampImmediate, 1000.0f);
    kQ.init("kQ", 1e-5f, kNanoHighest, kNanoRampImmediate, 0.70710677f);
    kGain.init("kGain", 0.0f, kNanoHighest, kNanoRampImmediate, 1.0f);
    // The coefficients set below already match these defaults, so the first render need not
    // compute them again.
    kCutoff.dirty = kQ.dirty = kGain.dirty = false;
    input = nanoSharedContext();
    x1 = x2 = y1 = y2 = 0.0f;
    coefficientsChanged = false;
    setCoefficients(1000.0f, 0.70710677f);
}

template <NanoBiquadResponse response>
NanoPort &NanoBiquadFilter<response>::port(int index)
{
    // Any index other than 0 or 1 yields kGain.
    return index == 0 ? kCutoff : (index == 1 ? kQ : kGain);
}

template <NanoBiquadResponse response>
void NanoBiquadFilter<response>::setCoefficients(float cutoff, float q)
{
    const float w = omega(cutoff, sampleRate);
    const float c = cosf(w);
    const float s = sinf(w);
    const float alpha = s / (2.0f * (q < 100.0f ? q : 100.0f));
    // Dividing by 1 + alpha makes a0 equal to 1, so render needs no division.
    const float norm = 1.0f / (1.0f + alpha);
    a1 = -2.0f * c * norm;
    a2 = (1.0f - alpha) * norm;
    if (response == NanoBiquadResponse::LowPass)
    {
        // These give a gain of 1 at 0 Hz; the other branch gives 1 at the Nyquist frequency.
        b1 = (1.0f - c) * norm;
        b0 = b2 = b1 * 0.5f;
    }
    else
    {
        b1 = -(1.0f + c) * norm;
        b0 = b2 = (1.0f + c) * norm * 0.5f;
    }
}

template <NanoBiquadResponse response>
void NanoBiquadFilter<response>::render(int n)
{
    bool changed = kCutoff.update();
    // update stands before the || so that it runs even when an earlier port has changed.
    changed = kQ.update() || changed;
    changed = kGain.update() || changed;
    coefficientsChanged = changed;
    if (changed)
        setCoefficients(kCutoff.current, kQ.current);
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    float px1 = x1, px2 = x2, py1 = y1, py2 = y2;
    for (int i = 0; i < n; ++i)
    {
        const float x = input[i];
        // The tiny constant keeps a decaying tail out of the slow denormal range.
        const float y = c0 * x + c1 * px1 + c2 * px2 + 1e-22f - d1 * py1 - d2 * py2;
        px2 = px1;
        px1 = x;
        py2 = py1;
        py1 = y;
        output[i] = y;
    }
    x1 = px1;
    x2 = px2;
    y1 = py1;
    y2 = py2;
}

template <NanoBiquadResponse response>
void NanoBiquadFilter<response>::reset()
{
    kCutoff.jump();
    kQ.jump();
    kGain.jump();
    x1 = x2 = y1 = y2 = 0.0f;
}

template <NanoBiquadResponse response>
bool NanoBiquadFilter<response>::clearIfBlownUp()
{
    // Only a block with new coefficients is tested, so a loud signal through a settled filter is
    // left alone.
    if (!coefficientsChanged || !(fabsf(y1) > 1000.0f || fabsf(y2) > 1000.0f))
        return false;
    x1 = x2 = y1 = y2 = 0.0f;
    return true;
}

// The header declares these extern, so a further response needs its own line here.
template struct NanoBiquadFilter<NanoBiquadResponse::LowPass>;
template struct NanoBiquadFilter<NanoBiquadResponse::HighPass>;
