// "frelk_side_chain_mixer": a stereo pair plus a side-chain pair scaled by "SideChainGain", whose
// maximum the creation text gives (after the block size).
//   inputs 1, 2: left, right; 3, 4: side-chain left, right; outputs 1, 2: left, right
#pragma once

#include "modular/StandardModule.h"
#include "parameters/SmoothParameter_T.h"

class FrelkStereoSideChainMixer : public StandardModule
{
public:
    static constexpr const char *typeName = "frelk_side_chain_mixer";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 2;
    static constexpr int sideChainGainId = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

    float sideChainMaximum() const { return sideChainGain.getUpperBound(); }

private:
    SmoothParameter_T<SquareDriver> sideChainGain;
};
