// "stereo_gain_volume_cc7": a stereo pair times a gain that a MIDI controller sets, (value / 127)
// squared, over 1 ms ("MidiCC", channel volume by default, on any channel), while "Active" is 1;
// at 0 the pair passes unchanged. Inputs 1, 2: left, right; 3: MIDI events. Outputs 1, 2.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/DirectParameter.h"

class StereoGainVolumeCC7 : public StandardModule
{
public:
    static constexpr const char *typeName = "stereo_gain_volume_cc7";
    static constexpr int inputCount = 3;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        activeId = 1,
        midiCcId = 2,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;

private:
    void takeControllers(int numFrames);

    t_smooth_var gain{};
    DirectParameter active;
    DirectParameter midiCc;
};
