// "harvane_stereo_amp": a stereo amplifier with a pan law on "pan" plus a pan-modulation input,
// its channel gains gliding over 2 ms; the modulation is followed while no glide runs.
//   inputs 1, 2: left, right; 3: pan modulation; outputs 1, 2: left, right
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/Parameter_T.h"

class HarvaneStereoAmp : public StandardModule
{
public:
    static constexpr const char *typeName = "harvane_stereo_amp";
    static constexpr int inputCount = 3;
    static constexpr int outputCount = 2;
    static constexpr int gainId = 1;
    static constexpr int panId = 2;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

    const t_smooth_var &leftGain() const { return left; }
    const t_smooth_var &rightGain() const { return right; }

private:
    void applyPanLaw(float position);

    Parameter_T<SquareDriver, ParameterFloatValue> gain;
    Parameter_T<LinearDriver, ParameterFloatValue> pan;
    t_smooth_var left{1.0f, 1.0f, 0.0f, 0, 0};
    t_smooth_var right{1.0f, 1.0f, 0.0f, 0, 0};
    float lastPanModulation = 0.0f;
};
