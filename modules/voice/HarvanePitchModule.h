// "harvane_pitch_module": a pitch offset in octaves. Output 1 = transpose and fine tune + inputs
// 2 and 3 + a pitch envelope that jumps by "pitch_env_amount" at each gate-on (input 1, above
// 0.5) and decays exponentially back to 0 over "pitch_env_time". Input 4 reaches the envelope as
// level modulation of its instant first segment, so it changes nothing.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "parameters/Parameter_T.h"

class HarvanePitchModule : public StandardModule
{
public:
    static constexpr const char *typeName = "harvane_pitch_module";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

    const SegmentEnvelope &getEnvelope() const { return envelope; }

private:
    Parameter_T<LinearDriver, ParameterFloatValue> amount;
    Parameter_T<LinearDriver, ParameterFloatValue> amountMod;
    Parameter_T<ExponentialDriver, ParameterFloatValue> time;
    Parameter_T<LinearDriver, ParameterFloatValue> fineTune;
    Parameter_T<LinearDriver, ParameterIntValue> transpose;
    SegmentEnvelope envelope;
};
