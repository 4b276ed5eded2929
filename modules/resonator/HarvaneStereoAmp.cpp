/*
 * Scales two channels by separate gains, turning a gain and a pan position into one target per
 * channel. A parameter change with a nonzero "how" sets new targets at once, even in the middle of
 * a glide, while process applies the modulation input only when both gains rest on their targets.
 * The last modulation value is kept between calls so that a parameter change can add it to the
 * pan.
 */
#include "modules/resonator/HarvaneStereoAmp.h"

void HarvaneStereoAmp::setup(std::istream &)
{
    const int ramp = sampleRate / 500;
    left = t_smooth_var{1.0f, 1.0f, 0.0f, 0, ramp};
    right = t_smooth_var{1.0f, 1.0f, 0.0f, 0, ramp};
    lastPanModulation = 0.0f;
    gain.init(gainId, 0.0f, 2.0f, 1.0f, "gain", 10);
    pan.init(panId, -1.0f, 1.0f, 0.0f, "pan", 22);
    addParameter(&gain, 0);
    addParameter(&pan, 0);
}

void HarvaneStereoAmp::applyPanLaw(float e)
{
    if (e != e)
        return; // a position that is no number keeps the gains where they head
    const float g = gain.getValue();
    // Only the side away from the pan is lowered: gain 1 at position 0.25 gives left 0.75 and
    // right 1.
    float l = g, r = g;
    if (e < -1.0f)
        r = 0.0f;
    else if (e < 0.0f)
        r = g * (1.0f + e);
    else if (e > 1.0f)
        l = 0.0f;
    else if (e > 0.0f)
        l = g * (1.0f - e);
    left.rampTo(l);
    right.rampTo(r);
}

void HarvaneStereoAmp::parameterChanged(int, intptr_t how)
{
    if (how == 0)
        return;
    applyPanLaw(pan.getValue() + lastPanModulation);
    if (how == 1)
        resetSmoothing();
}

void HarvaneStereoAmp::process(int numFrames)
{
    const float *inLeft = inputBuffer(1);
    const float *inRight = inputBuffer(2);
    const float *panModulation = inputBuffer(3);
    float *outLeft = outputBuffer(1);
    float *outRight = outputBuffer(2);
    if (inLeft == nullptr || inRight == nullptr || panModulation == nullptr || outLeft == nullptr ||
        outRight == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
    {
        // Stored even during a glide, so parameterChanged works with the newest modulation.
        lastPanModulation = panModulation[i];
        if (left.current == left.target && right.current == right.target)
            applyPanLaw(panModulation[i] + pan.getValue());
        outLeft[i] = left.current * inLeft[i];
        outRight[i] = right.current * inRight[i];
        left.step();
        right.step();
    }
}

void HarvaneStereoAmp::resetSmoothing()
{
    left.snapToTarget();
    right.snapToTarget();
}
