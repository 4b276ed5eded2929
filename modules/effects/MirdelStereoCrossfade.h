// "mirdel_stereo_crossfade": blends the two channels of a stereo signal, from their mono average
// ("crossfade" 0) to straight stereo (1), gliding over 10 ms. Inputs and outputs 1, 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/SmoothParameter_T.h"

class MirdelStereoCrossfade : public StandardModule
{
public:
    static constexpr const char *typeName = "mirdel_stereo_crossfade";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        crossfadeId = 1,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;

private:
    SmoothParameter_T<LinearDriver> crossfade;
};
