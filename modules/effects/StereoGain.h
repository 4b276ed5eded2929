// "stereo_gain": a stereo pair times "Gain" plus its auto-modulator, never below 0; changes glide
// over 100 ms. Inputs and outputs 1 and 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/ModulatableParameter.h"

class StereoGain : public StandardModule
{
public:
    static constexpr const char *typeName = "stereo_gain";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        gainId = 1,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    ModulatableParameter<DirectSmoothParameter> gain;
};
