// "one_sample_pitch_wheel_source": input 1 a MIDI event port; output 1 carries the pitch bend
// (any channel) times "PitchBendRange" / 12 in its first sample only, from a bend at time 0 in
// this block or else from the last one before it. It runs while its time saver sleeps too.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectParameter.h"

class OneSamplePitchWheelSource : public StandardModule
{
public:
    static constexpr const char *typeName = "one_sample_pitch_wheel_source";
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void processIdle(int numFrames) override;
    void resetSmoothing() override;

private:
    DirectParameter pitchBendRange;
    float bend = 0.0f;
};
