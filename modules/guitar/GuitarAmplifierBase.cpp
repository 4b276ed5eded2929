/*
 * Connects the level parameters to the amplifier chains and sends each block to one of them.
 * setupChains must run before registerLevels and before any render, since it prepares both the
 * chains and the levels.
 */
#include "modules/guitar/GuitarAmplifierBase.h"

#include <string.h>

void GuitarAmplifierBase::setupChains()
{
    chains.setup(sampleRate);
    for (int k = 0; k < GuitarAmplifierChains::LEVEL_COUNT; ++k)
    {
        const GuitarAmplifierChains::LevelSetting &s = GuitarAmplifierChains::levelSettings[k];
        levels[k].init(levelIdBase + k, s.minimum, s.maximum, s.defaultValue, s.name, 4);
    }
}

void GuitarAmplifierBase::registerLevels()
{
    for (ModulatableParameter<LinearIntParameter> &level : levels)
        addParameter(&level, 0);
}

// A level or its auto-modulator glides when a message changed it and lands otherwise.
void GuitarAmplifierBase::parameterChanged(int id, intptr_t how)
{
    if (id == onOffId || id == channelId)
    {
        resetSmoothing();
        return;
    }
    // Ids map to levels by distance from levelIdBase; if that misses, the id is tried as an
    // auto-modulator's. With a base of 3, both 3 and 3 plus the offset give level 0.
    int k = id - levelIdBase;
    if (k < 0 || k >= GuitarAmplifierChains::LEVEL_COUNT)
        k = id - ModulatableParameterInterface::autoModulatorIndexOffset - levelIdBase;
    if (k < 0 || k >= GuitarAmplifierChains::LEVEL_COUNT)
        return;
    // Whichever of the two changed, the sum in decibels is formed anew.
    const double decibels = (double)levels[k].value + (double)levels[k].autoModulator.ramp.current;
    chains.setLevel((GuitarAmplifierChains::Level)k, decibels, how == 2);
}

void GuitarAmplifierBase::render(int numFrames, bool channel2, bool bite)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr || numFrames <= 0)
        return;
    if (onOff.getMidiValue() == 0)
        memmove(out, in, (size_t)numFrames * sizeof(float));
    else if (channel2)
        chains.processChannel2(in, out, numFrames);
    else
        chains.processChannel1(in, out, numFrames, bite);
}
