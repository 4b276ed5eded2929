// "multi_effect": one slot of the effect chain. A rack of 25 stereo effects (MultiEffectImp) plays
// the one "Effect" chooses, from inputs 1-2 to outputs 1-2; "OnOff" Off copies the input. Three
// macros (-1 to 1) move the chosen effect's three main parameters around their preset values, and
// "Sync" sets its tempo division.
#pragma once

#include "modular/SynthWrapperModule.h"
#include "parameters/EnumParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/StringParameter.h"

class MultiEffectImp;

class MultiEffectModuleBase : public SynthWrapperModule
{
public:
    static constexpr const char *typeName = "multi_effect";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;
    static constexpr int effectChoiceCount = 25;

    struct EffectChoice
    {
        int type; // the rack's effect
        const char *name;
    };

    ~MultiEffectModuleBase() override = default;
    void setup(std::istream &args) override;
    void release() override;
    void process(int numFrames) override;
    void resetSmoothing() override;
    void onOwnParameterChanged(int id, Parameter *parameter, bool loaded) override;
    virtual void effectTable(const EffectChoice *&table, int &count) const;
    virtual void updateParameterLabels();

    MultiEffectImp *getRack() const { return rack; }
    // The rack effect the "Effect" choice plays.
    int chosenType() const;

private:
    void sendMacro(int macro);
    void sendSync();

    EnumParameter onOff;
    EnumParameter effect;
    EnumParameter sync;
    Parameter_T<LinearDriver, ParameterFloatValue> macros[3];
    StringParameter labels[3];
    MultiEffectImp *rack = nullptr;
    const EffectChoice *choices = nullptr;
    int choiceCount = 0;
};
