/*
 * Adds two stereo pairs and applies one common gain, leaving the outputs untouched if a buffer is
 * missing.
 */
#include "modules/resonator/ResMixerModule.h"

#include "modules/resonator/exponential_gain.h"

void ResMixerModule::process(int numFrames)
{
    const float *left1 = inputBuffer(1);
    const float *right1 = inputBuffer(2);
    const float *left2 = inputBuffer(3);
    const float *right2 = inputBuffer(4);
    const float *exponent = inputBuffer(5);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (left1 == nullptr || right1 == nullptr || left2 == nullptr || right2 == nullptr ||
        exponent == nullptr || left == nullptr || right == nullptr || numFrames <= 0)
        return;
    ExponentialGain gain;
    gain.start(exponent[0]);
    for (int i = 0; i < numFrames; ++i)
    {
        // Both sides share the factor, so the stereo balance holds: exponent -1 gives 0.5, and 0.4
        // + 0.2 comes out as 0.3.
        const float f = gain.at(exponent[i]);
        left[i] = (left1[i] + left2[i]) * f;
        right[i] = (right1[i] + right2[i]) * f;
    }
}
