/*
 * Mixes each channel with the other by weights that sum to 1, so a signal equal on both sides
 * keeps its level.
 */
#include "modules/effects/MirdelStereoCrossfade.h"

void MirdelStereoCrossfade::setup(std::istream &)
{
    crossfade.init(crossfadeId, 0.0f, 1.0f, 0.0f, sampleRate / 100, "crossfade", 6);
    addParameter(&crossfade, 0);
}

void MirdelStereoCrossfade::process(int numFrames)
{
    const float *inLeft = inputBuffer(1);
    const float *inRight = inputBuffer(2);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (inLeft == nullptr || inRight == nullptr || left == nullptr || right == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
    {
        // A crossfade of 0.5 gives d = 0.75: three quarters own channel, one quarter the other.
        const float d = (crossfade.value.current + 1.0f) * 0.5f;
        const float l = inLeft[i], r = inRight[i];
        left[i] = l * d + r * (1.0f - d);
        right[i] = r * d + l * (1.0f - d);
        crossfade.step();
    }
}
