// "mini_vu_meter": RMS and peak levels of a stereo pair in dB relative to full scale plus 20,
// reported every block as "LeftRMS", "RightRMS", "LeftPeak" and "RightPeak"; while the graph's
// time saver puts it to sleep the displays keep falling. Inputs 1 and 2: left, right; no outputs.
#pragma once

#include "modular/StandardModule.h"
#include "modules/effects/BlockMeters.h"
#include "parameters/DirectParameter.h"

class MiniVuMeter : public StandardModule
{
public:
    static constexpr const char *typeName = "mini_vu_meter";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 0;

    enum ParameterId
    {
        leftRmsId = 0,
        rightRmsId = 1,
        leftPeakId = 2,
        rightPeakId = 3,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void processIdle(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;

private:
    DirectParameter leftRms;
    DirectParameter rightRms;
    DirectParameter leftPeak;
    DirectParameter rightPeak;
    BlockMeters meters;
};
