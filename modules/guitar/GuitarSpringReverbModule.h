// "guitar_spring_reverb": three springs of 35, 38 and 41 ms in parallel after a 98 Hz first-order
// high-pass, averaged and mixed with the dry input at constant power (mix 0 to 0.5). Off, or a
// mix resting below one MIDI step, passes the input through exactly; turning the module off
// silences the springs.
//   input 1: the signal; output 1: the signal with its reverb
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/guitar/SpringLine.h"
#include "parameters/ConstantPowerMixParameter.h"
#include "parameters/EnumParameter.h"

class GuitarSpringReverbModule : public StandardModule
{
public:
    static constexpr const char *typeName = "guitar_spring_reverb";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int onOffId = 65535;
    static constexpr int mixId = 1;
    static constexpr int lineCount = 3;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

    const SpringLine &line(int k) const { return lines[k]; }

private:
    EnumParameter onOff;
    ConstantPowerMixParameter mix;
    RampedBiquad highpass{};
    SpringLine lines[lineCount];
};
