/*
 * Adds a scaled side-chain pair to a stereo signal and applies one volume to the sum, reading the
 * ramps anew for each frame.
 */
#include "modules/effects/StereoVolumeWithSideChain.h"

void StereoVolumeWithSideChain::setup(std::istream &)
{
    const int ramp = (int)(sampleRate * 0.01);
    gain.init(gainId, "Gain", 1.0f, ramp, 0.0f, 1.7e38f);
    sideChainGain.init(sideChainGainId, "SideChainGain", 1.0f, ramp, 0.0f, 1.7e38f);
    addParameter(&gain, 0);
    addParameter(&sideChainGain, 0);
}

void StereoVolumeWithSideChain::process(int numFrames)
{
    const float *inLeft = inputBuffer(1);
    const float *inRight = inputBuffer(2);
    const float *sideLeft = inputBuffer(3);
    const float *sideRight = inputBuffer(4);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (inLeft == nullptr || inRight == nullptr || sideLeft == nullptr || sideRight == nullptr ||
        left == nullptr || right == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
    {
        // The floor of 0 makes a gain of 0.3 with a modulator of -0.5 mute, not invert.
        const float v = gain.ramp.current + gain.autoModulator.ramp.current;
        const float g = v < 0.0f ? 0.0f : v;
        const float s = sideChainGain.ramp.current;
        // The volume acts after the sum, so it fades the side chain too: with s = 0.5 and g = 2
        // the side chain comes out at its original level.
        left[i] = (sideLeft[i] * s + inLeft[i]) * g;
        right[i] = (sideRight[i] * s + inRight[i]) * g;
        stepSmoothers();
    }
}
