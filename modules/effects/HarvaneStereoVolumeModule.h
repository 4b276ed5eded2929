// "harvane_stereo_volume": a stereo pair times "gain" (0 to 2, square law on the MIDI scale). The
// gain's 1 ms ramp runs per sample, but the audio takes its value once per block, at the start.
// Inputs and outputs 1 and 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/SmoothParameter_T.h"

class HarvaneStereoVolumeModule : public StandardModule
{
public:
    static constexpr const char *typeName = "harvane_stereo_volume";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        gainId = 1,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    SmoothParameter_T<SquareDriver> gain;
};
