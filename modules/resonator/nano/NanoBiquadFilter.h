// Second-order low-pass or high-pass of cutoff kCutoff (Hz) and Q kQ, for rendering inside a
// NanoElement; kGain is accepted but enters neither response.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

enum class NanoBiquadResponse
{
    LowPass,
    HighPass,
};

template <NanoBiquadResponse response>
struct NanoBiquadFilter
{
    static const int kPortCount = 3;

    const float *input = nanoSharedContext();
    float output[kNanoMaxFrames] = {};
    NanoPort kCutoff;
    NanoPort kQ;
    NanoPort kGain;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // a0 normalised to 1
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float sampleRate = 44100.0f;
    bool coefficientsChanged = false; // in the last render

    // Radians per sample of a cutoff, kept away from 0 and from the Nyquist frequency.
    static float omega(float cutoff, float rate);

    void init(float newSampleRate);
    NanoPort &port(int index);
    void setCoefficients(float cutoff, float q);
    void render(int n);
    // Clears the filter state and arrives at the ports' targets.
    void reset();
    // After a coefficient change, a state beyond 1000 is cleared; returns whether it was.
    bool clearIfBlownUp();
};

using NanoBiquadLowPass = NanoBiquadFilter<NanoBiquadResponse::LowPass>;
using NanoBiquadHighPass = NanoBiquadFilter<NanoBiquadResponse::HighPass>;

extern template struct NanoBiquadFilter<NanoBiquadResponse::LowPass>;
extern template struct NanoBiquadFilter<NanoBiquadResponse::HighPass>;
