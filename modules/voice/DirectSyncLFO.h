// "direct_sync_lfo": the voice LFO. Inputs: 1 clock (rising edges through 0.5 set the rate while
// synchronised), 2 the clock's trigger (read, no effect), 3 gate (a rise restarts the cycle with
// ResetOnGate; it also splits the block). Output 1: the waveform in -1 to +1 times On and Gain.
// The rate is free in cycles per minute or locked to the clock at a tempo division.
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/TempoClock.h"
#include "modules/voice/LfoWaveform.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/ModulatableParameter.h"

class DirectSyncLFO : public StandardModule
{
public:
    static constexpr const char *typeName = "direct_sync_lfo";
    static constexpr int inputCount = 3;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    // Snaps On and Gain to their targets and restarts the cycle at the next sample.
    virtual void restart();

    const TempoClock &getClock() const { return clock; }
    TempoClock &getClock() { return clock; }
    const LfoWaveform &getWaveform() const { return waveform; }

private:
    void followSync();

    TempoClock clock;
    LfoWaveform waveform;
    bool lastGate = false;
    DirectSmoothParameter on;
    DirectSmoothParameter gain;
    DirectParameter waveshape;
    DirectParameter pulseWidth;
    ModulatableParameter<DirectParameter> lfoSync;
    ModulatableParameter<DirectParameter> lfoRate;
    DirectParameter resetOnGate;
    DirectParameter dephase;
    DirectParameter kp7Compatibility;
};
