/*
 * Crossfades two stereo sources with one gain for each. In every block it processes, retarget()
 * turns the controls into gains for A and B and aims a ramp at each; process() then mixes with
 * constants if both ramps are at rest, or steps them frame by frame. The jump flag defers the snap
 * to the next block, because the targets are known only after retarget() has run.
 */
#include "modules/effects/StereoMixWithGain.h"

#include "modules/dsp/fast_exp2.h"

#include <math.h>

void StereoMixWithGain::setup(std::istream &)
{
    mix.init(mixId, "Mix", 0.0f, -1.0f, 1.0f);
    mixExponent.init(mixExponentId, "MixExponent", 1.0f, 1.17549435e-38f, 1.7e38f);
    middleDbCompensation.init(middleDbCompensationId, "MiddleDBCompensation", 0.0f, 0.0f, 1.7e38f);
    gain.init(gainId, "Gain", 1.0f, -1.7e38f, 1.7e38f);
    addParameter(&mix, 0);
    addParameter(&mixExponent, 0);
    addParameter(&middleDbCompensation, 0);
    addParameter(&gain, 0);
    const int length = (int)(sampleRate * 0.05);
    rampA = t_smooth_var{0.0f, 0.0f, 0.0f, 0, length};
    rampB = t_smooth_var{0.0f, 0.0f, 0.0f, 0, length};
    jump = true;
}

void StereoMixWithGain::resetSmoothing()
{
    jump = true;
}

// The block's two gains from the controls; a gain that would not be finite keeps its target.
void StereoMixWithGain::retarget()
{
    // The modulator can push the sum out of range: 0.8 + 0.5 is held at 1, so f0 is 1 and only B
    // sounds.
    float m = mix.value + mix.autoModulator.ramp.current;
    m = m < -1.0f ? -1.0f : (m > 1.0f ? 1.0f : m);
    const float f0 = (m + 1.0f) * 0.5f;
    float a = 1.0f - f0, f = f0;
    const float e = mixExponent.value;
    // An exponent of 1 is a linear fade, 0.5 and 0.5 at the centre; 2 lowers both there to 0.25.
    if (e > 0.0f)
    {
        a = powf(a, e);
        f = powf(f, e);
    }
    float k = 1.0f;
    const float c = middleDbCompensation.value;
    if (c != 0.0f)
    {
        // A sine arch, about 1 at both ends and 1.414 (3 dB) at the centre. The power c / 3 scales
        // it in dB: c = 6 squares it, giving 2 or about 6 dB.
        const float x = 1.4142135f * sinf(0.7853982f + f0 * 1.5707964f);
        k = c == 3.0f ? x : powf(x, c * 0.33333334f);
    }
    float exponent = gain.autoModulator.ramp.current;
    exponent = exponent < -exponentLimit ? -exponentLimit
                                         : (exponent > exponentLimit ? exponentLimit : exponent);
    const float g = gain.value * fast_exp2(exponent);
    const float gA = a * k * g, gB = f * k * g;
    // Unchanged controls give the same target again, and the comparison then leaves a glide under
    // way undisturbed.
    if (isfinite(gA) && gA != rampA.target)
        rampA.rampTo(gA);
    if (isfinite(gB) && gB != rampB.target)
        rampB.rampTo(gB);
}

void StereoMixWithGain::process(int numFrames)
{
    const float *aLeft = inputBuffer(1);
    const float *aRight = inputBuffer(2);
    const float *bLeft = inputBuffer(3);
    const float *bRight = inputBuffer(4);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (aLeft == nullptr || aRight == nullptr || bLeft == nullptr || bRight == nullptr ||
        left == nullptr || right == nullptr)
        return;
    retarget();
    // Must come after retarget(), as the snap goes to the targets just set; otherwise the first
    // block would fade in from 0.
    if (jump)
    {
        rampA.snapToTarget();
        rampB.snapToTarget();
        jump = false;
    }
    if (rampA.remaining == 0 && rampB.remaining == 0)
    {
        const float gA = rampA.current, gB = rampB.current;
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] = aLeft[i] * gA + bLeft[i] * gB;
            right[i] = aRight[i] * gA + bRight[i] * gB;
        }
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        left[i] = aLeft[i] * rampA.current + bLeft[i] * rampB.current;
        right[i] = aRight[i] * rampA.current + bRight[i] * rampB.current;
        rampA.step();
        rampB.step();
    }
}
