// "qm3_voltage_vibrato": adds a sine vibrato to a control signal. Input 1 gate (a rise from below
// 0.1 to 0.1 or more starts a new vibrato), input 2 the signal; output 1 = input 2 + vibrato.
// "depth" is always present; "amount" comes in after "delay" seconds over a linear "fade".
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectParameter.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/ModulatableParameter.h"

class VoltageVibrato : public StandardModule
{
public:
    static constexpr const char *typeName = "qm3_voltage_vibrato";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 1;

    enum State
    {
        delaying = 0,
        fading = 1,
        running = 2,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void resetSmoothing() override;

    int getState() const { return state; }
    float getFadeLevel() const { return fadeLevel; }
    float getPhase() const { return phase; }
    bool isSnapPending() const { return snapPending; }

private:
    float blockIncrement() const;
    float undelayedDepth() const;
    // Starts the fade in this sample; answers the sample's vibrato, without the delayed share.
    float startFade(float &increment);
    void advancePhase(float increment);

    DirectParameter delay;
    DirectParameter fade;
    ModulatableParameter<DirectSmoothParameter> rate;
    DirectSmoothParameter amount;
    ModulatableParameter<DirectSmoothParameter> depth;

    int state = running;
    bool lastGate = false;
    float fadeLevel = 0.0f;
    float fadeTarget = 0.0f;
    float fadeStep = 0.0f;
    int samplesLeft = 0;
    float phase = 0.0f;
    bool snapPending = true; // a new vibrato snaps its ramps before its first sample
};
