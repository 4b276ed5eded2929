// "dist_waveshaper": mono distortion. The input times a pre-gain plus a bias goes through one of
// seven curves (or none) at one of four oversampling choices, a 20 Hz DC blocker and a post-gain.
// Parameter 6 holds the selected curve, with the bias marked, as a path text for the editor.
//   input 1: the signal; output 1: the distorted signal
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/dsp/Waveshaper.h"
#include "parameters/EnumParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/SmoothParameter_T.h"
#include "parameters/StringParameter.h"

#include <stdint.h>

class DistWaveshaperModule : public StandardModule
{
public:
    static constexpr const char *typeName = "dist_waveshaper";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int shapeCount = 8;
    static constexpr int columnCount = 5;       // the four oversampling choices, then the plot
    static constexpr int curveTextSize = 10000; // characters reserved for the curve text

    void setup(std::istream &args) override;
    void release() override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

    const std::string &getCurveText() const { return *curveText.getStringValue(); }

protected:
    EnumParameter onOff;
    EnumParameter shape;
    EnumParameter oversampling;
    ModulatableParameter<SmoothParameter_T<ExponentialDriver>> preGain;
    ModulatableParameter<SmoothParameter_T<ExponentialDriver>> postGain;
    Parameter_T<LinearDriver, ParameterFloatValue> bias;
    StringParameter curveText;
    RampedBiquad dcBlocker;
    Waveshaper *shapers[shapeCount][columnCount] = {};

private:
    void addAsym1Shapers(int row, float lowThreshold, float lowLimit, float highThreshold,
                         float highLimit);
    void addAsym2Shapers(int row, float lowThreshold, float lowLimit, int lowExponent,
                         float highThreshold, float highLimit, int highExponent);
    void addAsym3Shapers(int row, int lowExponent, int highExponent);
    void buildCurveText();

    char curveChars[curveTextSize] = {};
    // What the curve text was last drawn from: the plot's shaper keeps no state, so the same
    // shaper and bias give the same text again.
    const Waveshaper *plotted = nullptr;
    uint32_t plottedBias = 0; // the bias's bits
};
