// "res_mixer": two stereo pairs summed and scaled by 2 to the power of a gain input.
//   inputs 1, 2: first pair (left, right); 3, 4: second pair; 5: gain exponent (octaves)
//   outputs 1, 2: left, right
#pragma once

#include "modular/StandardModule.h"

class ResMixerModule : public StandardModule
{
public:
    static constexpr const char *typeName = "res_mixer";
    static constexpr int inputCount = 5;
    static constexpr int outputCount = 2;

    void process(int numFrames) override;
};
