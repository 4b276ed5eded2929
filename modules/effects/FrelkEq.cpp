#include "modules/effects/FrelkEq.h"

#include "modules/effects/cookbook_shelves.h"
#include "modules/effects/effect_bypass.h"

#include <math.h>

namespace
{
const int rampSamples = 30;
const float twoPi = 6.2831855f;
const float minimumAngle = 0.0018849557f; // 0.0003 of the rate
const float maximumAngle = 2.8274333f;    // 0.45 of the rate
const float inverseQ = 1.6666666f;        // 1 / 0.6, for the shelves' 2 sqrt(A) alpha
} // namespace

void FrelkEq::setup(std::istream &)
{
    for (RampedBiquad &section : sections)
        section.init((float)sampleRate, rampSamples);
    onOff.init(onOffId, 0.0f, 1.0f, 1.0f, "on_off", 9);
    lowCut.init(lowCutId, 16.0f, 1000.0f, 16.0f, "low_cut", 3);
    lowGain.init(lowGainId, 0.17f, 5.8f, 1.0f, "low_gain", 10);
    midGain.init(midGainId, 0.17f, 5.8f, 1.0f, "mid_gain", 10);
    midFrequency.init(midFrequencyId, 120.0f, 2500.0f, 250.0f, "mid_freq", 3);
    highGain.init(highGainId, 0.17f, 5.8f, 1.0f, "high_gain", 10);
    for (Parameter *p : {(Parameter *)&onOff, (Parameter *)&lowCut, (Parameter *)&lowGain,
                         (Parameter *)&midGain, (Parameter *)&midFrequency, (Parameter *)&highGain})
        addParameter(p, 0);
}

void FrelkEq::parameterChanged(int id, intptr_t how)
{
    RampedBiquad *section = nullptr;
    switch (id)
    {
        case lowCutId:
            designLowCut();
            section = &sections[0];
            break;
        case lowGainId:
            designLowShelf();
            section = &sections[1];
            break;
        case midGainId:
        case midFrequencyId:
            designMid();
            section = &sections[2];
            break;
        case highGainId:
            designHighShelf();
            section = &sections[3];
            break;
        default:
            return;
    }
    if (how != PARAMETER_SET_BY_MESSAGE)
        section->snapToTargets();
}

// The cookbook's high-pass with Q 0.7.
void FrelkEq::designLowCut()
{
    RampedBiquad &s = sections[0];
    float w = twoPi * lowCut.getValue() / s.sampleRate;
    w = w < minimumAngle ? minimumAngle : (w > maximumAngle ? maximumAngle : w);
    const float c = cosf(w);
    const float alpha = 0.71428573f * sinf(w);
    s.setTargets((1.0f + c) / 2.0f, -1.0f - c, (1.0f + c) / 2.0f, 1.0f + alpha, -2.0f * c,
                 1.0f - alpha);
}

void FrelkEq::designLowShelf()
{
    RampedBiquad &s = sections[1];
    const float a = sqrtf(lowGain.getValue());
    const float w = held_below_half_rate(3141.5928f / s.sampleRate); // 2 pi 500 / rate
    set_cookbook_low_shelf(s, a, cosf(w), sinf(w) * sqrtf(a) * inverseQ);
}

// 1 + (G - 1) times a band-pass of 0 dB peak: G enters the numerator only, so the width does not
// follow the gain and boosts and cuts are not mirror images. The gain at the centre is G.
void FrelkEq::designMid()
{
    RampedBiquad &s = sections[2];
    const float g = midGain.getValue();
    // At rates of 5 kHz and below the top setting would reach half the rate.
    const float w = held_below_half_rate(twoPi * midFrequency.getValue() / s.sampleRate);
    const float alpha = 1.25f * sinf(w);
    const float c = -2.0f * cosf(w);
    s.setTargets(1.0f + alpha * g, c, 1.0f - alpha * g, 1.0f + alpha, c, 1.0f - alpha);
}

void FrelkEq::designHighShelf()
{
    RampedBiquad &s = sections[3];
    const float a = sqrtf(highGain.getValue());
    const float w = held_below_half_rate(18849.557f / s.sampleRate); // 2 pi 3000 / rate
    set_cookbook_high_shelf(s, a, cosf(w), sqrtf(a) * sinf(w) * inverseQ);
}

void FrelkEq::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (!mono_block_filters(in, out, numFrames, onOff.value.value != 0))
        return;
    RampedBiquad &s1 = sections[0], &s2 = sections[1], &s3 = sections[2], &s4 = sections[3];
    for (int i = 0; i < numFrames; ++i)
        out[i] = s4.tick(s3.tick(s2.tick(s1.tick(in[i]))));
}
