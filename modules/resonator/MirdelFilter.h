// "mirdel_filter": a band filter (a low-pass above and a high-pass below "mid_freq", "bandwidth"
// octaves apart, both within 50 to 18000 Hz) that a message switches in and out by a 10 ms
// crossfade with the dry signal; a loaded state switches at once.
//   input 1: the signal; output 1: the filtered or dry signal
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/Parameter_T.h"

class MirdelFilter : public StandardModule
{
public:
    static constexpr const char *typeName = "mirdel_filter";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int onOffId = 65535;
    static constexpr int midFreqId = 1;
    static constexpr int bandwidthId = 2;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

    const RampedBiquad &lowpass() const { return lowSection; }
    const RampedBiquad &highpass() const { return highSection; }
    bool isFading() const { return fading; }

private:
    Parameter_T<LinearDriver, ParameterIntValue> onOff;
    Parameter_T<ExponentialDriver, ParameterFloatValue> midFreq;
    Parameter_T<LinearDriver, ParameterFloatValue> bandwidth;
    RampedBiquad lowSection{}, highSection{};
    t_smooth_var wet{1.0f, 1.0f, 0.0f, 0, 0};
    bool on = true;
    bool fading = false;
};
