// "res_2_input_mod": one signal scaled by 2 to the power of a gain input.
//   input 1: the signal; input 2: gain exponent (octaves); output 1
#pragma once

#include "modular/StandardModule.h"

class Res2InputModModule : public StandardModule
{
public:
    static constexpr const char *typeName = "res_2_input_mod";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 1;

    void process(int numFrames) override;
};
