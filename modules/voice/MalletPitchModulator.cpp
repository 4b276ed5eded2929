/*
 * Produces a base pitch and a modulation signal for each of two channels. Gate, key, velocity and
 * LFO are read at the first frame of a block, while the modulation input and both envelopes run
 * per sample. A rising gate loads the envelope amount, time and velocity share before the loop
 * steps the envelopes, so changes to those parameters reach a channel only at its next note.
 */
#include "modules/voice/MalletPitchModulator.h"

#include <math.h>
#include <string>

namespace
{
void prepare(SegmentEnvelope &e, float rate)
{
    e.setSampleRate(rate);
    // The start level and the segment time of 1 are placeholders until startNote overwrites both
    // at the first note.
    e.startLevel = 1.0f;
    e.addSegment(0.0f, 1.0f, 0, false);
}
} // namespace

// Takes six consecutive ids from firstId, so the channels must start at least six apart: setup
// uses 1 to 6 and 7 to 12. The suffix keeps their names distinct, as in BasePitchA and BasePitchB.
void MalletPitchModulator::declare(Channel &c, int firstId, char suffix)
{
    const std::string s(1, suffix);
    c.basePitch.init(firstId, ("BasePitch" + s).c_str(), 0.0f);
    c.keyFollow.init(firstId + 1, ("KeyFollow" + s).c_str(), 1.0f);
    c.lfoAmount.init(firstId + 2, ("LfoAmount" + s).c_str(), 0.0f);
    c.envAmount.init(firstId + 3, ("PitchEnvAmount" + s).c_str(), 0.0f);
    c.envTime.init(firstId + 4, ("PitchEnvTime" + s).c_str(), 0.0f);
    c.envVelMod.init(firstId + 5, ("PitchEnvVelMod" + s).c_str(), 0.0f, 0.0f, 1.0f);
    addParameter(&c.basePitch, 0);
    addParameter(&c.keyFollow, 0);
    addParameter(&c.lfoAmount, 0);
    addParameter(&c.envAmount, 0);
    addParameter(&c.envTime, 0);
    addParameter(&c.envVelMod, 0);
}

void MalletPitchModulator::setup(std::istream &)
{
    prepare(envelopeA, (float)sampleRate);
    prepare(envelopeB, (float)sampleRate);
    declare(a, 1, 'A');
    declare(b, 7, 'B');
    gateWasHigh = false;
    // The gate input splits the block, which lets process take the gate from frame 0 for the whole
    // call.
    triggerInput = 1;
}

void MalletPitchModulator::startNote(SegmentEnvelope &e, const Channel &c, float velocity)
{
    // With envVelMod 0.5, velocity 0.8 and an amount of 2 the note starts at 1.4 x 2 = 2.8; with
    // envVelMod 0 the velocity has no effect.
    e.startLevel = (c.envVelMod.value * velocity + 1.0f) * c.envAmount.value;
    // A negative or non-finite time is an instant segment.
    e.setSegmentTime(0, c.envTime.value);
    e.reset();
}

void MalletPitchModulator::process(int numFrames)
{
    const float *gate = inputBuffer(1);
    const float *key = inputBuffer(2);
    const float *modulation = inputBuffer(3);
    const float *velocity = inputBuffer(4);
    const float *lfo = inputBuffer(5);
    float *baseA = outputBuffer(1);
    float *modA = outputBuffer(2);
    float *baseB = outputBuffer(3);
    float *modB = outputBuffer(4);
    if (gate == nullptr || key == nullptr || modulation == nullptr || velocity == nullptr ||
        lfo == nullptr || baseA == nullptr || modA == nullptr || baseB == nullptr ||
        modB == nullptr || numFrames <= 0)
        return;
    const bool g = gate[0] >= 0.5f;
    // gateWasHigh lasts across blocks, so a gate held over several of them starts one note.
    if (g && !gateWasHigh)
    {
        gateWasHigh = true;
        // A velocity that is no number plays as none.
        float v = isfinite(velocity[0]) ? velocity[0] : 0.0f;
        // For envVelMod between 0 and 1 this limit keeps the velocity factor in startNote between
        // 0 and 2, so velocity cannot flip the envelope's sign.
        v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
        startNote(envelopeA, a, v);
        startNote(envelopeB, b, v);
    }
    else
        gateWasHigh = g;
    const float k = key[0];
    const float l = lfo[0];
    const float pitchA = a.keyFollow.value * k + a.basePitch.value;
    const float pitchB = b.keyFollow.value * k + b.basePitch.value;
    const float lfoA = l * a.lfoAmount.value;
    const float lfoB = l * b.lfoAmount.value;
    for (int i = 0; i < numFrames; ++i)
    {
        const float eA = envelopeA.gate(g, 0.0f);
        modA[i] = lfoA + modulation[i] + eA;
        baseA[i] = pitchA;
        const float eB = envelopeB.gate(g, 0.0f);
        modB[i] = lfoB + modulation[i] + eB;
        baseB[i] = pitchB;
    }
}
