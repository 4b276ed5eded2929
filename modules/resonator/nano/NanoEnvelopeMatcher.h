// Gain stage that makes the RMS of its input follow a reference envelope (kReferenceEnvelope), held
// at its peaks and released by 60 dB in kReleaseTime, limited to kReferenceEnvelopeMax; below the
// floor kMatchFloor the gain heads for 1e-5, and it never aims above kMaxGain. The gain moves a
// fifth of the way to its target per block, in the log domain. Rendered inside a NanoElement.
#pragma once

#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

struct NanoEnvelopeMatcher
{
    static const int kPortCount = 6;

    const float *input = nanoSharedContext();
    float output[kNanoMaxFrames] = {};
    NanoPort kReferenceEnvelope;
    NanoPort kReferenceEnvelopeMax;
    NanoPort kIntegrationTime; // seconds, of the input's mean-square follower
    NanoPort kMatchFloor;
    NanoPort kMaxGain;
    NanoPort kReleaseTime; // seconds for the held reference to fall by 60 dB
    float sampleRate = 44100.0f;
    float meanSquare = 0.0f;
    float gain = 1e-5f;
    float heldReference = 1e-5f;

    void init(float newSampleRate);
    NanoPort &port(int index);
    void reset();
    void render(int n);
    bool clearIfBlownUp() { return false; }
};
