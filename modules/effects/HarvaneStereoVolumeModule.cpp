/*
 * Scales both channels by one shared gain, so a gain change reaches the audio as a step at a block
 * border.
 */
#include "modules/effects/HarvaneStereoVolumeModule.h"

void HarvaneStereoVolumeModule::setup(std::istream &)
{
    gain.init(gainId, 0.0f, 2.0f, 1.0f, sampleRate / 1000, "gain", 11);
    addParameter(&gain, 0);
}

void HarvaneStereoVolumeModule::process(int numFrames)
{
    const float *inLeft = inputBuffer(1);
    const float *inRight = inputBuffer(2);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (inLeft == nullptr || inRight == nullptr || left == nullptr || right == nullptr)
        return;
    const float g = gain.value.current;
    for (int i = 0; i < numFrames; ++i)
    {
        left[i] = inLeft[i] * g;
        right[i] = inRight[i] * g;
        // Stepping per frame keeps the ramp sampleRate / 1000 steps long, 48 at 48 kHz, whatever
        // the block size.
        stepSmoothers();
    }
}
