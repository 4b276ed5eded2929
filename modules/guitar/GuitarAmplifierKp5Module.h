// "guitar_amplifier_kp5": the guitar amplifier voiced by one three-way switch: "Normal" is
// channel 1 without the bite, "Bright" channel 1 with it, "Hot" channel 2. Levels: Channel1Drive
// (id 2) to EqHigh (id 9), one id below those of "guitar_amplifier".
//   input 1: the guitar signal; output 1: the amplifier output
#pragma once

#include "modules/guitar/GuitarAmplifierBase.h"

class GuitarAmplifierKp5Module : public GuitarAmplifierBase
{
public:
    static constexpr const char *typeName = "guitar_amplifier_kp5";
    static constexpr int firstLevelId = 2;
    static constexpr int hot = 2;

    GuitarAmplifierKp5Module() : GuitarAmplifierBase(firstLevelId) {}

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;
};
