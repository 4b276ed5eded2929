/*
 * Runs a two-segment envelope from the gate and multiplies the other inputs by it. The parameters
 * retime the segments through parameterChanged, while process writes the envelope to output 1
 * first and then reads it back as the gain of each connected pair.
 */
#include "modules/voice/DirectDelayFadeEnvelope.h"

namespace
{
enum ParameterId
{
    delayId = 1,
    fadeId = 2,
};

enum Segment
{
    delaySegment = 0,
    fadeSegment = 1,
};
} // namespace

void DirectDelayFadeEnvelope::setup(std::istream &)
{
    envelope.setSampleRate((float)sampleRate);
    envelope.retriggerGlide = true; // with no glide time: every gate-on jumps to 0
    envelope.retriggerGlideTime = 0.0f;
    // The order must match the Segment enum: a stay at level 0 for the delay, then the rise to 1.
    // Both times start at 0 until the parameters set them.
    envelope.addSegment(0.0f, 0.0f, 0, false);
    envelope.addSegment(1.0f, 0.0f, 0, true);
    delay.init(delayId, "Delay", 0.0f, 0.0f, 1.7e38f);
    fade.init(fadeId, "Fade", 0.0f, 0.0f, 1.7e38f);
    addParameter(&delay, 0);
    addParameter(&fade, 0);
}

void DirectDelayFadeEnvelope::restart()
{
    envelope.reset();
}

void DirectDelayFadeEnvelope::parameterChanged(int id, intptr_t)
{
    if (id == delayId)
        envelope.setSegmentTime(delaySegment, delay.value);
    else if (id == fadeId)
    {
        envelope.setSegmentTime(fadeSegment, fade.value);
        // A fade of a sample or more runs to its end whatever the gate does; a shorter one holds
        // where the gate's fall finds it.
        const bool runsFree = (float)sampleRate * fade.value >= 1.0f;
        // At 48000 Hz a fade of 0.001 s is 48 samples and runs free; one of 0.00001 s is 0.48 of a
        // sample and holds.
        envelope.freeRun = runsFree;
        envelope.holdOnRelease = !runsFree;
    }
}

void DirectDelayFadeEnvelope::process(int numFrames)
{
    const float *gate = inputBuffer(1);
    float *level = outputBuffer(1);
    if (gate == nullptr || level == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
        level[i] = envelope.gateWithModulation(gate[i] > 0.5f, 0.0f, 0.0f, 1);
    for (int k = 2; k <= inputCount; ++k)
    {
        if (!isInputConnected(k) || !isOutputConnected(k))
            continue;
        const float *in = inputBuffer(k);
        float *out = outputBuffer(k);
        if (in == nullptr || out == nullptr)
            continue;
        for (int i = 0; i < numFrames; ++i)
            out[i] = level[i] * in[i];
    }
}
