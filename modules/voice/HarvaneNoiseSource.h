// "harvane_noise_source": white noise through a low-pass, high-pass, band-pass or a low-pass and
// high-pass pair, shaped by its own attack-decay-sustain-release envelope. Input 1 gate (on above
// 0.5), input 2 filter frequency modulation and input 3 volume modulation (in octaves, scaled by
// their depths), input 4 added to the output (passed alone while off).
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "parameters/EnumParameter.h"
#include "parameters/ModulationMatrixParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/SmoothParameter_T.h"

class HarvaneNoiseSource : public StandardModule
{
public:
    static constexpr const char *typeName = "harvane_noise_source";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    // Designs the filters for "filter_freq" x the frequency factor; a jump sets the coefficients
    // at once and clears the history.
    void updateFilter(bool jump);

    const SegmentEnvelope &getEnvelope() const { return envelope; }
    RampedBiquad &getMainFilter() { return mainFilter; }
    RampedBiquad &getSecondFilter() { return secondFilter; }
    float getFrequencyFactor() const { return frequencyFactor; }

private:
    EnumParameter onOff;
    SmoothParameter_T<ExponentialDriver> volume;
    Parameter_T<LinearDriver, ParameterFloatValue> volumeMod;
    EnumParameter filterType;
    Parameter_T<ExponentialDriver, ParameterFloatValue> filterFreq;
    Parameter_T<LinearDriver, ParameterFloatValue> filterFreqMod;
    ModulationMatrixParameter<10> filterEnvToFreqMod;
    Parameter_T<ExponentialDriver, ParameterFloatValue> filterQ;
    Parameter_T<LinearDriver, ParameterFloatValue> filterWidth;
    Parameter_T<ExponentialDriver, ParameterFloatValue> attackTime;
    Parameter_T<ExponentialDriver, ParameterFloatValue> decayTime;
    Parameter_T<SquareDriver, ParameterFloatValue> sustainAmp;
    Parameter_T<ExponentialDriver, ParameterFloatValue> releaseTime;

    SegmentEnvelope envelope;
    RampedBiquad mainFilter;
    RampedBiquad secondFilter; // the high-pass of "LP+HP"
    int controlCountdown = 0;
    int controlReload = 0;
    float frequencyFactor = 1.0f;
};
