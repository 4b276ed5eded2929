// "mirdel_gain": one signal times "gain", -15 dB to +15 dB on an exponential MIDI scale, gliding
// over 10 ms. Input 1, output 1.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/SmoothParameter_T.h"

class MirdelGain : public StandardModule
{
public:
    static constexpr const char *typeName = "mirdel_gain";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    enum ParameterId
    {
        gainId = 1,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    SmoothParameter_T<ExponentialDriver> gain;
};
