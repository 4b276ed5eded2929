// "mixer_with_gain_2": input 1 x "Gain1" + input 2 x "Gain2", each gain gliding over 10 ms.
// Output 1.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectSmoothParameter.h"

class MixerWithGain2 : public StandardModule
{
public:
    static constexpr const char *typeName = "mixer_with_gain_2";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    DirectSmoothParameter gain1;
    DirectSmoothParameter gain2;
};
