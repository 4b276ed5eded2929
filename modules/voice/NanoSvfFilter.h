// State-variable filter engine of the multimode filters: one trapezoidal section, or two equal
// ones in cascade, in a state-space form whose coefficients follow the "kCutoff" (Hz) and "kQ"
// ports at control rate. It filters up to frameCapacity frames from `input` into `output`.
#pragma once

#include "modules/voice/SvfSection.h"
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
    void computeCoefficients();

    ControlSmoother kCutoff;
    ControlSmoother kQ;
    ControlSmoother kGain;
    SvfSection first;
    SvfSection second; // two-section engines only; its coefficients always equal first's
    float sampleRate = 44100.0f;
    Response response = lowPass;
    int sections = 1;
};
