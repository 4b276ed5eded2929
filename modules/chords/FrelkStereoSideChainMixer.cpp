#include "modules/chords/FrelkStereoSideChainMixer.h"

#include <math.h>

void FrelkStereoSideChainMixer::setup(std::istream &args)
{
    float maximum = 1.0f;
    args >> maximum; // without it the adapter refuses the module
    // A negative or infinite maximum would turn the range around; such a text gets the default.
    if (!isfinite(maximum) || maximum < 0.0f)
        maximum = 1.0f;
    sideChainGain.init(sideChainGainId, 0.0f, maximum, 0.0f, sampleRate / 1000, "SideChainGain",
                       11);
    addParameter(&sideChainGain, 0);
}

void FrelkStereoSideChainMixer::process(int numFrames)
{
    const float *left = inputBuffer(1);
    const float *right = inputBuffer(2);
    const float *sideLeft = inputBuffer(3);
    const float *sideRight = inputBuffer(4);
    float *outLeft = outputBuffer(1);
    float *outRight = outputBuffer(2);
    if (left == nullptr || right == nullptr || sideLeft == nullptr || sideRight == nullptr ||
        outLeft == nullptr || outRight == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
    {
        const float g = sideChainGain.value.current;
        outLeft[i] = left[i] + g * sideLeft[i];
        outRight[i] = right[i] + g * sideRight[i];
        sideChainGain.step();
    }
}
