// "stereo_volume_with_side_chain": (signal + side chain x "SideChainGain") x "Gain" plus its
// auto-modulator, the gain never below 0; both glide over 10 ms. Inputs 1, 2: left, right signal;
// 3, 4: left, right side chain. Outputs 1, 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/ModulatableParameter.h"

class StereoVolumeWithSideChain : public StandardModule
{
public:
    static constexpr const char *typeName = "stereo_volume_with_side_chain";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        gainId = 1,
        sideChainGainId = 2,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    ModulatableParameter<DirectSmoothParameter> gain;
    DirectSmoothParameter sideChainGain;
};
