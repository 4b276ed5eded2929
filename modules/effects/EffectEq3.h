// "effect_eq_3": a three-band tone control for one signal, in series: a first-order low shelf
// turning at 100 Hz, a peak at 800 Hz with Q 0.4 and a first-order high shelf turning at 6400 Hz.
// Each band's gain is a factor from 0.1 to 10 (-20 to +20 dB); a message glides the band's
// coefficients over 30 samples, state text and a reset settle them.
//   input 1: the signal; output 1: the equalised signal
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "parameters/Parameter_T.h"

class EffectEq3 : public StandardModule
{
public:
    static constexpr const char *typeName = "effect_eq_3";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

private:
    void designLow();
    void designMid();
    void designHigh();

    Parameter_T<ExponentialDriver, ParameterFloatValue> lowGain;
    Parameter_T<ExponentialDriver, ParameterFloatValue> midGain;
    Parameter_T<ExponentialDriver, ParameterFloatValue> highGain;
    RampedBiquad low;
    RampedBiquad mid;
    RampedBiquad high;
};
