// State-variable filter engine of the multimode filters: one trapezoidal section, or two equal
// ones in cascade, in a state-space form whose coefficients follow the "kCutoff" (Hz) and "kQ"
// ports at control rate. It filters up to frameCapacity frames from `input` into `output`.
#pragma once

#include "parameters/ControlSmoother.h"

class NanoSvfFilter
{
public:
    enum Response
    {
        lowPass,
        highPass,
        bandPass,
        notch,
    };

    static constexpr int frameCapacity = 256;

    // The response and the number of sections (1 or 2) are fixed here, once.
    void init(float newSampleRate, Response newResponse, int newSections);
    void setCutoff(float fc);
    void setQ(float q);
    // Recomputes the coefficients when a port moved or is dirty.
    void update();
    void process(int count);
    void reset();

    float cutoff() const { return kCutoff.current; }
    float q() const { return kQ.current; }

    const float *input = nullptr;
    float output[frameCapacity] = {};

private:
    struct Section
    {
        float a11 = 0.0f, a12 = 0.0f, a21 = 0.0f, a22 = 0.0f;
        float b1 = 0.0f, b2 = 0.0f;
        float c1 = 0.0f, c2 = 0.0f, d = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
        float k = 0.0f, e = 0.0f;
    };

    void computeCoefficients();

    ControlSmoother kCutoff;
    ControlSmoother kQ;
    ControlSmoother kGain;
    Section first;
    Section second; // two-section engines only; its coefficients always equal first's
    float sampleRate = 44100.0f;
    Response response = lowPass;
    int sections = 1;
};
