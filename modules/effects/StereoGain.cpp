/*
 * Multiplies a stereo pair by the sum of two ramps, the gain and its auto-modulator, taken afresh
 * for each frame so that both channels get the same factor.
 */
#include "modules/effects/StereoGain.h"

void StereoGain::setup(std::istream &)
{
    gain.init(gainId, "Gain", 1.0f, (int)(sampleRate * 0.1), 0.0f, 1.7e38f);
    addParameter(&gain, 0);
}

void StereoGain::process(int numFrames)
{
    const float *inLeft = inputBuffer(1);
    const float *inRight = inputBuffer(2);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (inLeft == nullptr || inRight == nullptr || left == nullptr || right == nullptr)
        return;
    const t_smooth_var &g = gain.ramp;
    const t_smooth_var &m = gain.autoModulator.ramp;
    for (int i = 0; i < numFrames; ++i)
    {
        const float v = g.current + m.current;
        // The sum is clamped, not its parts: a gain of 1 with a modulator of -1.5 mutes instead of
        // inverting the signal.
        const float k = v < 0.0f ? 0.0f : v;
        left[i] = inLeft[i] * k;
        right[i] = inRight[i] * k;
        stepSmoothers();
    }
}
