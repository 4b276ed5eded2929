// "micro_delay": one signal delayed by "delay" (0 to 5 ms, whole samples, taken at each block
// start) on a ring of 4,096 samples. Input 1, output 1.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/Parameter_T.h"

class MicroDelay : public StandardModule
{
public:
    static constexpr const char *typeName = "micro_delay";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int ringSize = 4096;

    enum ParameterId
    {
        delayId = 1,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    Parameter_T<LinearDriver, ParameterFloatValue> delay;
    unsigned writeIndex = 0;
    float ring[ringSize];
};
