// Bank of up to 71 two-pole modes of a string, bar, membrane or plate, driven by one force input
// and summed into one output. Pitch (octaves relative to 261.62 Hz), decay, damping slope, spectral
// tilt, excitation position and inharmonicity become per-mode coefficients once per block; every
// coefficient is interpolated linearly across the block. Rendered inside a NanoElement.
#pragma once

#include "modules/resonator/nano/NanoModeTables.h"
#include "modules/resonator/nano/NanoPort.h"
#include "modules/resonator/nano/NanoSharedContext.h"

// x to the power e: exact for whole exponents, linear between x^k and x^(k + 1) for the fraction.
float nanoPowInt(float x, float e);

struct NanoModalResonator
{
    static const int kPortCount = 10;

    const float *input = nanoSharedContext();
    float output[kNanoMaxFrames] = {};
    const char *inputName = "kForceInput";
    const char *outputName = "kAudioOutput";

    NanoPort kPitch;
    NanoPort kDecay0; // seconds to -60 dB of a mode whose decay factor is 1
    NanoPort kGamma;  // exponent of the decay time over mode frequency
    NanoPort kImpFreq;
    NanoPort kExciX; // excitation position, fraction of length or width
    NanoPort kQuality;
    NanoPort kLowCutMode;
    NanoPort kType;
    NanoPort kInharmonicity;
    NanoPort kReset;

    float sampleRate = 44100.0f;
    int positions = 73;
    bool twoDimensional = false;
    const float *ratios = nullptr;
    const float *shapes = nullptr;
    int shapeStride = 73;

    float A[NANO_MODE_COUNT] = {};
    float a1[NANO_MODE_COUNT] = {};
    float a2[NANO_MODE_COUNT] = {};
    float D[NANO_MODE_COUNT] = {};
    float E[NANO_MODE_COUNT] = {};
    float H[NANO_MODE_COUNT] = {};
    float w1[NANO_MODE_COUNT] = {};
    float w2[NANO_MODE_COUNT] = {};
    bool started = false;
    float previousPitch = 0.0f;

    void init(float newSampleRate);
    NanoPort &port(int index);
    void reset();
    void render(int n);
    void selectTables(int kind);
    // Amplitudes A[0..count-1] at position (x, y), scaled by gain, modes below lowCut + 1 cut.
    void interpolateTable(float x, float y, float gain, int count, float lowCut);
    bool clearIfBlownUp() { return false; }

private:
    void computeCoefficients(int count);
    void clearStates(int count);
};
