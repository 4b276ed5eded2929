// "mixer_with_gain_3": the sum of inputs 1 to 3, each times its "Gain<k>" plus that gain's
// auto-modulator (never below 0), the gains gliding over 10 ms. Output 1.
#pragma once

#include "modular/StandardModule.h"
#include "modules/effects/modulated_gain_mix.h"

class MixerWithGain3 : public StandardModule
{
public:
    static constexpr const char *typeName = "mixer_with_gain_3";
    static constexpr int inputCount = 3;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    t_modulated_gain gains[3];
};
