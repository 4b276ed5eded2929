// "plain_gain": one signal times "Gain" (0 up), gliding linearly to each new value over 10 ms.
// Input 1, output 1.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectSmoothParameter.h"

class PlainGain : public StandardModule
{
public:
    static constexpr const char *typeName = "plain_gain";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    enum ParameterId
    {
        gainId = 1,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    DirectSmoothParameter gain;
};
