// "frelk_eq": a fixed tone equaliser for a mono signal, four sections in series: a low cut
// (second-order high-pass, Q 0.7), a low shelf at 500 Hz, a peak of adjustable frequency (Q 0.4,
// its width independent of its gain) and a high shelf at 3000 Hz. Gains are factors from 0.17 to
// 5.8. A message glides the section it moves over 30 samples; state loads and set-up settle it.
//   input 1: the signal; output 1: the equalised signal
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/effects/FiniteStateParameter.h"
#include "parameters/Parameter_T.h"

class FrelkEq : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_eq";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    enum ParameterId
    {
        lowCutId = 1,
        lowGainId = 2,
        midGainId = 3,
        midFrequencyId = 4,
        highGainId = 5,
        onOffId = 65535
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

private:
    using Exponential = FiniteStateParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>>;

    void designLowCut();
    void designLowShelf();
    void designMid();
    void designHighShelf();

    FiniteStateParameter<Parameter_T<LinearDriver, ParameterIntValue>> onOff;
    Exponential lowCut;
    Exponential lowGain;
    Exponential midGain;
    Exponential midFrequency;
    Exponential highGain;
    RampedBiquad sections[4]; // low cut, low shelf, mid peak, high shelf
};
