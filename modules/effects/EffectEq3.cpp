#include "modules/effects/EffectEq3.h"

#include "modular/module.h"

#include <math.h>

namespace
{
enum
{
    LOW_GAIN_PARAM = 1,
    MID_GAIN_PARAM = 2,
    HIGH_GAIN_PARAM = 3
};

const int rampSamples = 30;

// Each band's frequency is held at 0.45 of the rate: at rates up to twice a band's frequency
// (12.8 kHz for the high shelf) tan() would reach infinity and the peak's a0 could reach zero.
const float halfAngleLimit = 1.4137167f; // 0.45 pi, for pi f / rate
const float angleLimit = 2.8274333f;     // 0.9 pi, for 2 pi f / rate

float held(float angle, float limit)
{
    return angle < limit ? angle : limit;
}
} // namespace

void EffectEq3::setup(std::istream &)
{
    const float rate = (float)getSampleRate();
    for (RampedBiquad *section : {&low, &mid, &high})
        section->init(rate, rampSamples);
    lowGain.init(LOW_GAIN_PARAM, 0.1f, 10.0f, 1.0f, "low_gain", 10);
    midGain.init(MID_GAIN_PARAM, 0.1f, 10.0f, 1.0f, "mid_gain", 10);
    highGain.init(HIGH_GAIN_PARAM, 0.1f, 10.0f, 1.0f, "high_gain", 10);
    addParameter(&lowGain, 0);
    addParameter(&midGain, 0);
    addParameter(&highGain, 0);
}

// Gain G at 0 Hz, 1 at half the rate, sqrt(G) at 100 Hz.
void EffectEq3::designLow()
{
    const float g = sqrtf(lowGain.getValue());
    const float k = tanf(held(314.15927f / low.sampleRate, halfAngleLimit));
    low.setFirstOrderTargets(g * k + 1.0f, g * k - 1.0f, k / g + 1.0f, k / g - 1.0f);
}

// The cookbook's peaking band with its A at sqrt(G), so the centre gain is G.
void EffectEq3::designMid()
{
    const float g = sqrtf(midGain.getValue());
    const float w = held(5026.5483f / mid.sampleRate, angleLimit);
    const float alpha = 1.25f * sinf(w);
    const float c = -2.0f * cosf(w);
    mid.setTargets(1.0f + alpha * g, c, 1.0f - alpha * g, 1.0f + alpha / g, c, 1.0f - alpha / g);
}

// Gain 1 at 0 Hz, G at half the rate, sqrt(G) at 6400 Hz.
void EffectEq3::designHigh()
{
    const float gain = highGain.getValue();
    const float kg = tanf(held(20106.193f / high.sampleRate, halfAngleLimit)) * sqrtf(gain);
    high.setFirstOrderTargets(gain + kg, kg - gain, kg + 1.0f, kg - 1.0f);
}

void EffectEq3::parameterChanged(int id, intptr_t how)
{
    RampedBiquad *section = nullptr;
    switch (id)
    {
        case LOW_GAIN_PARAM:
            designLow();
            section = &low;
            break;
        case MID_GAIN_PARAM:
            designMid();
            section = &mid;
            break;
        case HIGH_GAIN_PARAM:
            designHigh();
            section = &high;
            break;
        default:
            return;
    }
    if (how != PARAMETER_SET_BY_MESSAGE)
        section->snapToTargets();
}

void EffectEq3::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr)
        return;
    for (int i = 0; i < numFrames; ++i)
        out[i] = high.tickFirstOrder(mid.tick(low.tickFirstOrder(in[i])));
}

void EffectEq3::resetSmoothing()
{
    low.snapToTargets();
    mid.snapToTargets();
    high.snapToTargets();
}
