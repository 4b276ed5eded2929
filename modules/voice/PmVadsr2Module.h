// "pm_vadsr2": the product voice's attack-decay-sustain-release envelope. The sustain fades toward
// 0 over its own time; the modulation input (centred on 0.5) scales the levels and the attack time;
// each stage is linear or exponential; the stages can loop; legato bridges short gate gaps. All the
// timing is one five-segment SegmentEnvelope: attack, decay, sustain fade, release (the second
// attack in "Once") and the final release of "ADR" and "Once".
#pragma once

#include "modular/StandardModule.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "parameters/EnumParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"

class PmVadsr2Module : public StandardModule
{
public:
    static constexpr const char *typeName = "pm_vadsr2";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 3;

    // The five curve choices ("Lin", "Exp").
    class EnvelopeCurveParameter : public EnumParameter
    {
    };

    enum Loop
    {
        loopOff = 0,
        loopAD = 1,
        loopADR = 2,
        loopOnce = 3,
    };

    void setup(std::istream &args) override;
    void process(int numFrames) override;
    void parameterChanged(int id, intptr_t how) override;
    void resetSmoothing() override;
    int acceptsMessage(int kind) override;

    const SegmentEnvelope &getEnvelope() const { return envelope; }
    float getLegatoAccumulator() const { return legatoAccumulator; }

private:
    using Exponential = ModulatableParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>>;
    using Linear = ModulatableParameter<Parameter_T<LinearDriver, ParameterFloatValue>>;

    int loopChoice() const { return loop.getMidiValue(); }
    bool freeRunning() const { return freeRun.getMidiValue() == 1; }
    float attackTime() const;
    float sustainFadeTime() const; // S: 0 while free running, else the held sustain time
    void configureLoop();

    Exponential attack;
    Exponential decay;
    Linear sustain;
    Exponential sustainTime;
    Exponential releaseTime;
    Parameter_T<LinearDriver, ParameterFloatValue> ampMod;
    Parameter_T<LinearDriver, ParameterFloatValue> attackMod;
    EnvelopeCurveParameter linExp;
    EnvelopeCurveParameter linExpD;
    EnvelopeCurveParameter linExpS;
    EnvelopeCurveParameter linExpR;
    EnvelopeCurveParameter linExpNotSaved;
    EnumParameter legato;
    EnumParameter freeRun;
    EnumParameter loop;
    EnumParameter onOff;

    SegmentEnvelope envelope;
    float legatoAccumulator = 0.0f;
};
