/*
 * Leaves set-up and mixing of its three gains to the shared modulated_gain_mix functions.
 */
#include "modules/effects/MixerWithGain3.h"

void MixerWithGain3::setup(std::istream &)
{
    modulated_gain_mix_setup(*this, gains, inputCount);
}

void MixerWithGain3::process(int numFrames)
{
    modulated_gain_mix(*this, gains, inputCount, numFrames);
}
