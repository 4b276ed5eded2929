/*
 * Uses the same shared functions as MixerWithGain3, with its own gains and inputCount.
 */
#include "modules/effects/MixerWithGain4.h"

void MixerWithGain4::setup(std::istream &)
{
    modulated_gain_mix_setup(*this, gains, inputCount);
}

void MixerWithGain4::process(int numFrames)
{
    modulated_gain_mix(*this, gains, inputCount, numFrames);
}
