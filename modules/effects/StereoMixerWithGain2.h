// "stereo_mixer_with_gain_2": two stereo channels, each with a gain and a constant-power pan, into
// one pair times "Master"; every control glides over 10 ms. Inputs 1, 2: channel 1 left, right;
// 3, 4: channel 2 left, right. Outputs 1, 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectSmoothParameter.h"

class StereoMixerWithGain2 : public StandardModule
{
public:
    static constexpr const char *typeName = "stereo_mixer_with_gain_2";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        gain1Id = 1,
        gain2Id = 2,
        pan1Id = 3,
        pan2Id = 4,
        masterId = 5,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    DirectSmoothParameter gain1;
    DirectSmoothParameter gain2;
    DirectSmoothParameter pan1;
    DirectSmoothParameter pan2;
    DirectSmoothParameter master;
};
