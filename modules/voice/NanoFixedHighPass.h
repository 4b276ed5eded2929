// The fixed first-order high-pass after the vowel filter of type 5: corner 3000 Hz, gain 0 at
// DC rising to 4.1 at half the sample rate. Its ports never change its coefficients.
#pragma once

#include "parameters/ControlSmoother.h"

class NanoFixedHighPass
{
public:
    static constexpr int frameCapacity = 256;

    void init(float newSampleRate);
    void process(int count);
    void reset() { w = 0.0f; }

    const float *input = nullptr;
    float output[frameCapacity] = {};

private:
    ControlSmoother kCutoff;
    ControlSmoother kQ;
    ControlSmoother kGain;
    float a = 0.0f, b0 = 0.0f, b1 = 0.0f;
    float w = 0.0f;
    float sampleRate = 44100.0f;
};
