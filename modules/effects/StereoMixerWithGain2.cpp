/*
 * Pans and sums two stereo channels, with a gain for each and a master over both. The five
 * controls are ramps, and process() looks once per block whether all are at rest; that decides if
 * the pan's cosines and sines are worked out once or for every frame.
 */
#include "modules/effects/StereoMixerWithGain2.h"

#include <math.h>

void StereoMixerWithGain2::setup(std::istream &)
{
    const int ramp = sampleRate / 100;
    gain1.init(gain1Id, "Gain1", 1.0f, ramp, 0.0f, 1.7e38f);
    gain2.init(gain2Id, "Gain2", 1.0f, ramp, 0.0f, 1.7e38f);
    pan1.init(pan1Id, "Pan1", 0.0f, ramp, -1.0f, 1.0f);
    pan2.init(pan2Id, "Pan2", 0.0f, ramp, -1.0f, 1.0f);
    master.init(masterId, "Master", 1.0f, ramp, 0.0f, 1.7e38f);
    for (DirectSmoothParameter *p : {&gain1, &gain2, &pan1, &pan2, &master})
        addParameter(p, 0);
}

void StereoMixerWithGain2::process(int numFrames)
{
    const float *in1 = inputBuffer(1);
    const float *in2 = inputBuffer(2);
    const float *in3 = inputBuffer(3);
    const float *in4 = inputBuffer(4);
    float *left = outputBuffer(1);
    float *right = outputBuffer(2);
    if (in1 == nullptr || in2 == nullptr || in3 == nullptr || in4 == nullptr || left == nullptr ||
        right == nullptr)
        return;
    // Read once, so a glide that ends in mid-block still has its angles recomputed until the block
    // is over.
    const bool settled = smoothersAtRest();
    // Pan -1 to 1 becomes an angle from 0 to pi / 2, so the squares of cosine and sine add up to
    // 1. Pan 0 gives 0.707 on both sides, 3 dB down.
    float theta1 = (pan1.ramp.current + 1.0f) * 0.7853982f;
    float theta2 = (pan2.ramp.current + 1.0f) * 0.7853982f;
    float c1 = cosf(theta1), s1 = sinf(theta1), c2 = cosf(theta2), s2 = sinf(theta2);
    for (int i = 0; i < numFrames; ++i)
    {
        if (!settled)
        {
            theta1 = (pan1.ramp.current + 1.0f) * 0.7853982f;
            theta2 = (pan2.ramp.current + 1.0f) * 0.7853982f;
            c1 = cosf(theta1);
            s1 = sinf(theta1);
            c2 = cosf(theta2);
            s2 = sinf(theta2);
        }
        const float g1 = gain1.ramp.current, g2 = gain2.ramp.current, m = master.ramp.current;
        left[i] = (in1[i] * g1 * c1 + in3[i] * g2 * c2) * m;
        right[i] = (in2[i] * g1 * s1 + in4[i] * g2 * s2) * m;
        if (!settled)
            stepSmoothers();
    }
}
