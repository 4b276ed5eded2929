// Four-pole ladder low-pass of the KP5 filter's type 6, zero-delay feedback in a state-space
// form: 3.5 / ((1 + s / wc)^4 + k). Ports: "kCutoff" in Hz, "kQ" the feedback k from 0 to 4
// (self-oscillation at 4).
#pragma once

#include "parameters/ControlSmoother.h"

class NanoLadderFilter
{
public:
    static constexpr int frameCapacity = 256;

    void init(float newSampleRate);
    void setCutoff(float fc);
    void setFeedback(float k);
    // Recomputes the coefficients when a port moved or is dirty.
    void update();
    void process(int count);
    void reset() { s1 = s2 = s3 = s4 = 0.0f; }

    float cutoff() const { return kCutoff.current; }
    float feedback() const { return k; }
    int recomputations() const { return recomputeCount; }

    const float *input = nullptr;
    float output[frameCapacity] = {};

private:
    void computeCoefficients();

    ControlSmoother kCutoff;
    ControlSmoother kQ;
    float sampleRate = 44100.0f;
    float k = 0.0f;
    float g = 0.0f;
    float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    int recomputeCount = 0;
};
