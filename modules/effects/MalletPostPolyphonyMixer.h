// "mallet_post_polyphony_mixer": the resonator pair times "ResonatorGain" plus the mallet and noise
// signals times their gains on both sides; the gains glide over 10 ms. Inputs 1, 2: resonator
// left, right; 3: mallet; 4: noise. Outputs 1, 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectSmoothParameter.h"

class MalletPostPolyphonyMixer : public StandardModule
{
public:
    static constexpr const char *typeName = "mallet_post_polyphony_mixer";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        resonatorGainId = 1,
        malletGainId = 2,
        noiseGainId = 3,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    DirectSmoothParameter resonatorGain;
    DirectSmoothParameter malletGain;
    DirectSmoothParameter noiseGain;
};
