// "harvane_custom_lfo": a mono LFO for polyphonic voices. Input 1 retrigger gate (a rise above
// 0.5 restarts at "phase" with "retrig"), input 2 amount modulation (x 2^m), input 3 rate
// modulation (x 2^r); output 1 limited to -1 to +1. Free in Hz up to 10 Hz, or one cycle per
// musical length at the host tempo.
#pragma once

#include "modules/voice/HostSyncedLfo.h"
#include "modules/voice/LfoWaveform.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/SmoothParameter_T.h"

class HarvaneCustomLfoModule : public HostSyncedLfo
{
public:
    static constexpr const char *typeName = "harvane_custom_lfo";
    static constexpr int inputCount = 3;
    static constexpr int outputCount = 1;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

    float getPhase() const { return phase; }
    float getIncrement() const { return increment; }
    const LfoWaveform &getWaveform() const { return waveform; }

private:
    bool synced() const { return sync.getMidiValue() == 1; }
    bool retriggers() const { return retrig.getMidiValue() == 1; }
    void alignVoices();

    EnumParameter onOff;
    EnumParameter waveformChoice;
    Parameter_T<ExponentialDriver, ParameterFloatValue> rate;
    EnumParameter sync;
    EnumParameter syncRate;
    SmoothParameter_T<LinearDriver> amount;
    Parameter_T<LinearDriver, ParameterFloatValue> phaseParameter;
    EnumParameter retrig;

    float phase = 0.0f;
    float increment = 0.0f;
    float speedFactor = 1.0f;
    LfoWaveform waveform;
    float lastPhaseParameter = 0.0f;
    bool lastTrigger = false;
    // The modulation inputs' last samples and their factors, recomputed only on a change.
    float lastAmountInput = 0.0f;
    float lastRateInput = 0.0f;
    float amountFactor = 1.0f;
    float rateFactor = 1.0f;
};
