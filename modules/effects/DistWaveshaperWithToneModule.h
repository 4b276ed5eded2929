// "dist_waveshaper_with_tone": the waveshaper distortion followed by a one-knob tilt tone (a low
// shelf cutting the bass above 1, a high shelf cutting the treble below 1) and a dry/wet mix.
// The tone and the mix run whether the distortion is on or off.
//   input 1: the signal; output 1: the mixed signal
#pragma once

#include "modules/effects/DistWaveshaperModule.h"

class DistWaveshaperWithToneModule : public DistWaveshaperModule
{
public:
    static constexpr const char *typeName = "dist_waveshaper_with_tone";

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

private:
    float toneGain() const;

    ModulatableParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>> tone;
    ModulatableParameter<SmoothParameter_T<LinearDriver>> mix;
    RampedBiquad lowShelf;
    RampedBiquad highShelf;
};
