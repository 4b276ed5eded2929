/*
 * Adds a sine to the incoming signal, its strength steered by a small state machine: delaying,
 * fading, running. A gate rise restarts it from any state; samplesLeft counts down the delay and
 * then the fade, and startFade makes the change between them. State, counter, phase and last gate
 * level carry over between blocks, so a delay or fade may span many of them.
 */
#include "modules/voice/VoltageVibrato.h"

#include "modules/dsp/sine_polynomial.h"
#include "modules/voice/lfo_phase.h"

#include <math.h>

namespace
{
enum ParameterId
{
    delayId = 1,
    fadeId = 2,
    rateId = 3,
    amountId = 4,
    depthId = 5,
};

const float gateThreshold = 0.1f;

// A modulated depth below 0 would invert the sine; it is silenced instead. Not-a-number also gives
// 0, as the comparison fails.
float nonNegative(float x)
{
    return x > 0.0f ? x : 0.0f;
}

// Samples in `seconds` at the rate; the parameters' ranges keep it far inside int.
int samplesIn(int sampleRate, float seconds)
{
    return (int)((float)sampleRate * seconds);
}
} // namespace

void VoltageVibrato::setup(std::istream &)
{
    const int ramp = (int)((float)sampleRate * 0.05f); // 50 ms
    delay.init(delayId, "delay", 0.0f, 0.0f, 5.0f);
    fade.init(fadeId, "fade", 0.0f, 0.0f, 5.0f);
    rate.init(rateId, "rate", 0.25f, ramp, 0.25f, 10.0f);
    amount.init(amountId, "amount", 0.0f, ramp, 0.0f, 0.16666667f);
    depth.init(depthId, "depth", 0.0f, ramp, 0.0f, 0.16666667f);
    addParameter(&delay, 0);
    addParameter(&fade, 0);
    addParameter(&rate, 0);
    addParameter(&amount, 0);
    addParameter(&depth, 0);
    state = running;
    lastGate = false;
    fadeLevel = fadeTarget = fadeStep = 0.0f;
    samplesLeft = 0;
    phase = 0.0f;
}

void VoltageVibrato::resetSmoothing()
{
    // An unfinished fade jumps to its end. The ramps are snapped here and again at the next
    // processed block, which also catches targets set in between.
    fadeLevel = fadeTarget;
    state = running;
    samplesLeft = 0;
    phase = 0.0f;
    lastGate = false;
    StandardModule::resetSmoothing();
    snapPending = true;
}

float VoltageVibrato::blockIncrement() const
{
    double r = (double)(rate.getValue() + lfo_finite_or_zero(rate.autoModulator.getValue()));
    // A rate of 0.25 Hz modulated by -0.5 would run backwards; it is held at 0.1 Hz.
    if (r < 0.1)
        r = 0.1;
    return (float)(r / (double)sampleRate);
}

float VoltageVibrato::undelayedDepth() const
{
    return depth.getValue() + lfo_finite_or_zero(depth.autoModulator.getValue());
}

void VoltageVibrato::advancePhase(float increment)
{
    float p = phase + increment;
    if (p > 1.0f)
        p -= 1.0f;
    phase = lfo_phase_fold(p);
}

float VoltageVibrato::startFade(float &increment)
{
    increment = blockIncrement();
    if (fade.value > 0.0f)
    {
        fadeTarget = 1.0f;
        samplesLeft = samplesIn(sampleRate, fade.value);
        // A 0.5 s fade at 48000 Hz takes 24000 steps of 1/24000. A fade shorter than one sample
        // has no steps and would divide by 0, so the level goes straight to 1.
        if (samplesLeft != 0)
            fadeStep = (1.0f - fadeLevel) / (float)samplesLeft;
        else
            fadeLevel = 1.0f;
        state = fading;
    }
    else
    {
        samplesLeft = 0;
        fadeLevel = fadeTarget = 1.0f;
        state = running;
    }
    phase = increment; // the new cycle starts one step past 0
    return sine_polynomial(phase) * nonNegative(undelayedDepth());
}

void VoltageVibrato::process(int numFrames)
{
    const float *gate = inputBuffer(1);
    const float *signal = inputBuffer(2);
    float *out = outputBuffer(1);
    if (gate == nullptr || signal == nullptr || out == nullptr)
        return;
    if (snapPending)
    {
        StandardModule::resetSmoothing();
        snapPending = false;
    }
    // The running and delaying states keep this increment for the whole block; a fade reads the
    // rate anew for each sample.
    float increment = blockIncrement();
    for (int i = 0; i < numFrames; ++i)
    {
        const bool high = gate[i] >= gateThreshold;
        float v = 0.0f;
        if (!lastGate && high)
        {
            fadeLevel = fadeTarget = 0.0f;
            samplesLeft = samplesIn(sampleRate, delay.value);
            if (samplesLeft == 0)
                v = startFade(increment);
            else
            {
                fadeStep = 0.0f;
                // The rise sample counts as part of the delay: 0.5 s at 48000 Hz leaves 23999, and
                // the fade starts exactly 24000 samples after the rise.
                --samplesLeft;
                state = delaying;
                phase = 0.0f; // S(0) is 0: no vibrato on the rise sample
            }
        }
        else if (state == delaying)
        {
            if (samplesLeft == 0)
                v = startFade(increment);
            else
            {
                // The undelayed share plays through the delay, running on from the rise.
                advancePhase(increment);
                --samplesLeft;
                v = sine_polynomial(phase) * nonNegative(undelayedDepth());
            }
        }
        else if (state == fading)
        {
            increment = blockIncrement();
            advancePhase(increment);
            v = sine_polynomial(phase) *
                nonNegative(undelayedDepth() + amount.getValue() * fadeLevel);
            // The level is used before it is stepped. A fade of 4 samples plays 0, 0.25, 0.5, 0.75
            // and then 1, and the sample at 1 finds the counter at 0 and ends the fade.
            if (samplesLeft == 0)
                state = running;
            else
            {
                fadeLevel += fadeStep;
                --samplesLeft;
            }
        }
        else
        {
            advancePhase(increment);
            v = sine_polynomial(phase) *
                nonNegative(undelayedDepth() + amount.getValue() * fadeLevel);
        }
        out[i] = signal[i] + v;
        lastGate = high;
        stepSmoothers();
    }
}
