// "vd_stereo_lfo": a two-channel LFO without inputs. Output 1 left, output 2 right: the same
// waveform, the right channel at a related speed ("Spin") or offset in phase ("Phase"). Free in
// Hz, or one cycle per musical length at the host tempo, restarting when the transport starts.
#pragma once

#include "modules/voice/HostSyncedLfo.h"
#include "modules/voice/LfoWaveform.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/SmoothParameter_T.h"

class VdStereoLfoModule : public HostSyncedLfo
{
public:
    static constexpr const char *typeName = "vd_stereo_lfo";
    static constexpr int inputCount = 0;
    static constexpr int outputCount = 2;

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;

    float getPhase(int channel) const { return phases[channel]; }
    float getIncrement(int channel) const { return increments[channel]; }
    const LfoWaveform &getWaveform(int channel) const { return waveforms[channel]; }

private:
    bool synced() const { return sync.getMidiValue() == 1; }
    bool spinning() const { return stereoMode.getMidiValue() == 0 && !synced(); }
    float freeIncrement() const;
    float hostIncrement() const;
    void linkRight();
    void spinRightPhase();

    EnumParameter onOff;
    EnumParameter waveform;
    Parameter_T<ExponentialDriver, ParameterFloatValue> rate;
    EnumParameter sync;
    EnumParameter syncRate;
    SmoothParameter_T<LinearDriver> amount;
    EnumParameter stereoMode;
    Parameter_T<LinearDriver, ParameterFloatValue> relativeSpin;
    Parameter_T<LinearDriver, ParameterFloatValue> relativePhase;
    Parameter_T<LinearDriver, ParameterFloatValue> phase;

    float phases[2] = {0.0f, 0.0f};
    float increments[2] = {0.0f, 0.0f};
    float speedFactor = 1.0f;
    LfoWaveform waveforms[2];
    float lastPhaseParameter = 0.0f;
};
