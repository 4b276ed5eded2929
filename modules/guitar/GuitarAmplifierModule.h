// "guitar_amplifier": the two-channel guitar amplifier (GuitarAmplifierChains) with a channel
// switch and channel 1's bite switch. Levels: Channel1Drive (id 3) to EqHigh (id 10).
//   input 1: the guitar signal; output 1: the amplifier output
#pragma once

#include "modules/guitar/GuitarAmplifierBase.h"

class GuitarAmplifierModule : public GuitarAmplifierBase
{
public:
    static constexpr const char *typeName = "guitar_amplifier";
    static constexpr int channel1BiteId = 2;
    static constexpr int firstLevelId = 3;

    GuitarAmplifierModule() : GuitarAmplifierBase(firstLevelId) {}

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;

private:
    EnumParameter channel1Bite;
};
