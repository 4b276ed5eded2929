#include "modules/resonator/nano/NanoEnvelopeMatcher.h"

#include <math.h>

namespace
{
NanoPort NanoEnvelopeMatcher::*const PORTS[NanoEnvelopeMatcher::kPortCount] = {
    &NanoEnvelopeMatcher::kReferenceEnvelope, &NanoEnvelopeMatcher::kReferenceEnvelopeMax,
    &NanoEnvelopeMatcher::kIntegrationTime,   &NanoEnvelopeMatcher::kMatchFloor,
    &NanoEnvelopeMatcher::kMaxGain,           &NanoEnvelopeMatcher::kReleaseTime,
};

// The gain's smallest aim: a gain of exactly 0 could never move again in the log domain (0 times
// any ratio), and the next ratio to it would be infinite or NaN.
const float SMALLEST_GAIN_TARGET = 1.1754944e-38f;
} // namespace

void NanoEnvelopeMatcher::init(float newSampleRate)
{
    kReferenceEnvelope.init("kReferenceEnvelope", 0.0f, kNanoHighest, kNanoRampImmediate, 0.0f);
    kReferenceEnvelopeMax.init("kReferenceEnvelopeMax", 0.0f, kNanoHighest, kNanoRampImmediate,
                               1.0f);
    kIntegrationTime.init("kIntegrationTime", 1e-6f, kNanoHighest, kNanoRampImmediate, 0.005f);
    kMatchFloor.init("kMatchFloor", 1e-6f, kNanoHighest, kNanoRampImmediate, 1e-6f);
    kMaxGain.init("kMaxGain", 0.0f, kNanoHighest, kNanoRampImmediate, 2.0f);
    kReleaseTime.init("kReleaseTime", 0.1f, kNanoHighest, kNanoRampImmediate, 0.5f);
    input = nanoSharedContext();
    sampleRate = newSampleRate;
    meanSquare = 0.0f;
    gain = 1e-5f;
    heldReference = 1e-5f;
}

NanoPort &NanoEnvelopeMatcher::port(int index)
{
    return this->*PORTS[nanoClampedIndex((float)index, kPortCount)];
}

void NanoEnvelopeMatcher::reset()
{
    meanSquare = 0.0f;
    gain = 1e-5f;
}

void NanoEnvelopeMatcher::render(int n)
{
    if (!nanoFrameCountValid(n))
        return;
    for (int i = 0; i < kPortCount; ++i)
        port(i).update();

    float F = 6.2831855f / (kIntegrationTime.current * sampleRate);
    // Integration times below one radian per sample would weigh the old mean negatively and make
    // the follower diverge; at 1 it follows the squared input.
    if (!(F <= 1.0f))
        F = 1.0f;
    float m = meanSquare;
    for (int j = 0; j < n; ++j)
        m = m * (1.0f - F) + F * (input[j] * input[j]) + 1e-22f;
    meanSquare = m;

    if (kReferenceEnvelope.current >= heldReference)
        heldReference = kReferenceEnvelope.current;
    else
        heldReference *= powf(0.001f, (float)n / (kReleaseTime.current * sampleRate));
    heldReference = fminf(heldReference, kReferenceEnvelopeMax.current);

    const float rms = sqrtf(m);
    float target = 1e-5f;
    if (!(heldReference < 1e-5f || kMatchFloor.current > rms))
        target = heldReference / rms;
    target = fmaxf(fminf(target, kMaxGain.current), SMALLEST_GAIN_TARGET);

    const double start = (double)gain;
    const double next = start * pow((double)target / start, 0.2); // a fifth of the way
    const float K = (float)pow(next / start, 1.0 / (double)n);
    float I = gain;
    for (int j = 0; j < n; ++j)
    {
        I *= K;
        output[j] = I * input[j];
    }
    gain = (float)next;
}
