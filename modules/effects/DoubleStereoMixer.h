// "double_stereo_mixer": two stereo channel strips (gain, balance, mute) into one pair times
// "Master", with a solo bus choosing one strip; mutes and solo fade over 50 ms. Each strip's level
// after gain and balance, before mute and master, is metered as in mini_vu_meter. Inputs 1, 2:
// channel 1 left, right; 3, 4: channel 2 left, right. Outputs 1, 2: left, right.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/smooth_var.h"
#include "modules/effects/BlockMeters.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"

class DoubleStereoMixer : public StandardModule
{
public:
    static constexpr const char *typeName = "double_stereo_mixer";
    static constexpr int inputCount = 4;
    static constexpr int outputCount = 2;

    enum ParameterId
    {
        gain1Id = 0,
        gain2Id = 1,
        pan1Id = 2,
        pan2Id = 3,
        masterId = 4,
        mute1Id = 5,
        mute2Id = 6,
        soloBusStateId = 7,
        firstReadingId = 9, // RMS: channel 1 left, right, channel 2 left, right; then the peaks
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void processIdle(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

private:
    void retargetEnables();

    DirectSmoothParameter gain1;
    DirectSmoothParameter gain2;
    DirectSmoothParameter pan1;
    DirectSmoothParameter pan2;
    DirectSmoothParameter master;
    DirectParameter mute1;
    DirectParameter mute2;
    DirectParameter soloBusState;
    t_smooth_var enable1{};
    t_smooth_var enable2{};
    DirectParameter readings[8];
    BlockMeters meters;
};
