// What the two guitar amplifier types share: the on/off switch, the eight level parameters
// (integer decibels, each with its hidden auto-modulator added to it) registered from a first id
// on, and the chains they drive. A type adds its channel choice and picks the chain to run.
#pragma once

#include "modular/StandardModule.h"
#include "modules/guitar/guitar_amplifier_chains.h"
#include "parameters/EnumParameter.h"
#include "parameters/LinearIntParameter.h"
#include "parameters/ModulatableParameter.h"

class GuitarAmplifierBase : public StandardModule
{
public:
    static constexpr int inputCount = 1;
    static constexpr int outputCount = 1;
    static constexpr int onOffId = 65535;
    static constexpr int channelId = 1;

    // OnOff and Channel settle the selected chain; the levels set their gains or designs.
    void parameterChanged(int id, intptr_t how) override;

    const GuitarAmplifierChains &getChains() const { return chains; }

protected:
    explicit GuitarAmplifierBase(int firstId) : levelIdBase(firstId) {}

    // The chains set up, then the levels initialised; the type registers its switches first
    // and the levels after them.
    void setupChains();
    void registerLevels();
    // Off copies the input; otherwise the chosen chain renders it.
    void render(int numFrames, bool channel2, bool bite);

    EnumParameter onOff;
    EnumParameter channel;
    ModulatableParameter<LinearIntParameter> levels[GuitarAmplifierChains::LEVEL_COUNT];
    GuitarAmplifierChains chains;

private:
    const int levelIdBase;
};
