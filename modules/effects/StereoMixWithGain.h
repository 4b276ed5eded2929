// "stereo_mix_with_gain": a crossfade from source A to source B by "Mix" (-1 to 1), shaped by
// "MixExponent", with about "MiddleDBCompensation" dB of boost at the centre and a "Gain" factor;
// the two resulting gains glide over 50 ms, or jump right after setup and reset. Inputs 1, 2:
// A left, right; 3, 4: B left, right. Outputs 1, 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/DirectParameter.h"
#include "parameters/ModulatableParameter.h"

class StereoMixWithGain : public StandardModule
{
public:
    static constexpr const char *typeName = "stereo_mix_with_gain";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 2;
    // The gain's auto-modulator is an exponent of 2; beyond this the gains would overflow.
    static constexpr float exponentLimit = 64.0f;

    enum ParameterId
    {
        mixId = 0,
        mixExponentId = 1,
        middleDbCompensationId = 2,
        gainId = 3,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;

private:
    void retarget();

    ModulatableParameter<DirectParameter> mix;
    DirectParameter mixExponent;
    DirectParameter middleDbCompensation;
    ModulatableParameter<DirectParameter> gain;
    t_smooth_var rampA{};
    t_smooth_var rampB{};
    bool jump = true;
};
