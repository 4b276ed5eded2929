// "tindel_vosk_pitch_wheel_handler": input 1 a pitch, input 2 a bend signal. The bend plus
// "pitch" (0 to 4) goes down into output 1 (input 1 + d) while it is at most 0, and up into
// output 2 (d) while it is above; outputs 3 and 4 crossfade between the two over 100 ms (3 is 1
// while bending down).
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/SmoothVar.h"

class TindelVoskPitchWheelHandler : public StandardModule
{
public:
    static constexpr const char *typeName = "tindel_vosk_pitch_wheel_handler";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 4;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;

private:
    void headFor(float x);

    SmoothVar crossfade;
    ModulatableParameter<DirectSmoothParameter> pitch;
    bool jumpPending = true;
};
