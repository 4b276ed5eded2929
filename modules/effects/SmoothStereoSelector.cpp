/*
 * Mixes several stereo pairs through one fade each, so a change of "Selector" crossfades from the
 * old pair to the new one instead of cutting.
 */
#include "modules/effects/SmoothStereoSelector.h"

#include <string.h>

void SmoothStereoSelector::setup(std::istream &)
{
    // Pair 0 starts fully open, matching the selector's initial 0; fades last 10 ms.
    for (int k = 0; k < pairCount; ++k)
        fades[k] =
            t_smooth_var{k == 0 ? 1.0f : 0.0f, k == 0 ? 1.0f : 0.0f, 0.0f, 0, sampleRate / 100};
    selector.init(selectorId, "Selector", 0.0f);
    addParameter(&selector, 0);
}

// Only an exact pair number selects it.
void SmoothStereoSelector::parameterChanged(int, intptr_t)
{
    for (int k = 0; k < pairCount; ++k)
    {
        const float target = selector.value == (float)k ? 1.0f : 0.0f;
        // A fade already heading for this target is not started again.
        if (target != fades[k].target)
            fades[k].rampTo(target);
    }
}

void SmoothStereoSelector::resetSmoothing()
{
    StandardModule::resetSmoothing();
    for (t_smooth_var &fade : fades)
        fade.snapToTarget();
}

void SmoothStereoSelector::process(int numFrames)
{
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (left == nullptr || right == nullptr || numFrames <= 0)
        return;
    // The pairs are added up below, so the outputs must start at zero.
    memset(left, 0, (size_t)numFrames * sizeof(float));
    memset(right, 0, (size_t)numFrames * sizeof(float));
    for (int k = 0; k < pairCount; ++k)
    {
        t_smooth_var &fade = fades[k];
        // Skips closed pairs, but a pair fading out still has steps remaining and is mixed until
        // it reaches zero.
        if (!(fade.target > 0.0f) && fade.remaining == 0)
            continue;
        const float *inLeft = inputBuffer(2 * k + 1);
        const float *inRight = inputBuffer(2 * k + 2);
        if (inLeft == nullptr || inRight == nullptr)
            continue;
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] += inLeft[i] * fade.current;
            right[i] += inRight[i] * fade.current;
            fade.step();
        }
    }
}
