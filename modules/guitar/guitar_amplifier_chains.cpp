#include "modules/guitar/guitar_amplifier_chains.h"

#include "modules/guitar/guitar_filter_designs.h"

#include <initializer_list>
#include <math.h>

namespace
{
const float shaperBias = 0.017f;
const float channel2InputScale = 0.316228f;
const float channel2DriveScale = 10.0f;

const float c125 = 392.6991f; // 125 Hz over the tangent's half angle
const float c3200 = 10053.097f;

void set_gain(SmoothVar &gain, float g, bool glide)
{
    gain.rampTo(g);
    if (!glide)
        gain.snapToTarget();
}

void settle(RampedBiquad &section, bool glide)
{
    if (!glide)
        section.snapToTargets();
}

float times_gain(float v, SmoothVar &gain)
{
    const float y = v * gain.current;
    gain.step();
    return y;
}
} // namespace

const GuitarAmplifierChains::LevelSetting GuitarAmplifierChains::levelSettings[LEVEL_COUNT] = {
    {"Channel1Drive", -10.0f, 30.0f, 0.0f}, {"Channel1Punch", -12.0f, 12.0f, -10.0f},
    {"Channel1Level", -20.0f, 10.0f, 0.0f}, {"Channel2Drive", 0.0f, 60.0f, 20.0f},
    {"Channel2Growl", -12.0f, 12.0f, 0.0f}, {"Channel2Level", -60.0f, 0.0f, 0.0f},
    {"EqLow", -18.0f, 18.0f, 0.0f},         {"EqHigh", -18.0f, 18.0f, 0.0f},
};

void GuitarAmplifierChains::setup(int sampleRate)
{
    const float fs = (float)sampleRate;
    for (RampedBiquad *section :
         {&biteHighpass, &biteFirstOrderHighpass, &biteShelf, &punchFilter, &channel1DcBlocker,
          &channel2Highpass, &channel2DcBlocker, &growlLowShelf, &growlHighShelf, &channel2BassPeak,
          &outputDcBlocker, &eqLowShelf, &eqHighShelf})
        section->init(fs, RampedBiquad::defaultRampLength);
    for (SmoothVar *gain :
         {&channel1DriveGain, &channel1LevelGain, &channel2DriveGain, &channel2LevelGain})
        gain->rampLength = sampleRate / 1000;

    guitar_filter::setHighpass2(biteHighpass, 785.3982f, 1.0956935f);
    guitar_filter::setFirstOrderHighpass(biteFirstOrderHighpass, 392.6991f);
    // The +3 dB shelf with its square root given.
    const float k = tanf(2199.115f / fs) * 1.1892073f;
    biteShelf.setFirstOrderTargets(1.414214f + k, k - 1.414214f, k + 1.0f, k - 1.0f);
    for (RampedBiquad *blocker : {&channel1DcBlocker, &channel2DcBlocker, &outputDcBlocker})
        guitar_filter::setFirstOrderHighpass(*blocker, 62.831856f);
    guitar_filter::setHighpass2(channel2Highpass, 3141.5928f, 0.7072136f);
    guitar_filter::setFixedPeak(channel2BassPeak, 785.3982f, 0.6045949f, 2.3713732f, 0.4216966f);
    for (RampedBiquad *section :
         {&biteHighpass, &biteFirstOrderHighpass, &biteShelf, &channel1DcBlocker,
          &channel2DcBlocker, &outputDcBlocker, &channel2Highpass, &channel2BassPeak})
        section->snapToTargets();
}

void GuitarAmplifierChains::setLevel(Level level, double decibels, bool glide)
{
    const float g = (float)pow(10.0, 0.05 * decibels);
    if (!(g > 0.0f && isfinite(g))) // NaN too: the designs keep their last coefficients
        return;
    switch (level)
    {
        case CHANNEL1_DRIVE:
            set_gain(channel1DriveGain, g, glide);
            break;
        case CHANNEL1_PUNCH:
            guitar_filter::setPeak(punchFilter, 4398.23f, 0.7072136f, sqrtf(g));
            settle(punchFilter, glide);
            break;
        case CHANNEL1_LEVEL:
            set_gain(channel1LevelGain, g, glide);
            break;
        case CHANNEL2_DRIVE:
            set_gain(channel2DriveGain, g, glide);
            break;
        case CHANNEL2_GROWL:
            guitar_filter::setLowShelf(growlLowShelf, c125, g);
            settle(growlLowShelf, glide);
            guitar_filter::setHighShelf(growlHighShelf, c3200, g > 1.0f ? g : 1.0f);
            settle(growlHighShelf, glide);
            break;
        case CHANNEL2_LEVEL:
            set_gain(channel2LevelGain, g, glide);
            break;
        case EQ_LOW:
            guitar_filter::setLowShelf(eqLowShelf, c125, fminf(fmaxf(g, 0.0001f), 10.0f));
            settle(eqLowShelf, glide);
            break;
        case EQ_HIGH:
            guitar_filter::setHighShelf(eqHighShelf, c3200, g);
            settle(eqHighShelf, glide);
            break;
        case LEVEL_COUNT:
            break;
    }
}

void GuitarAmplifierChains::resetChannel(bool channel2)
{
    if (channel2)
    {
        for (RampedBiquad *section :
             {&channel2Highpass, &growlLowShelf, &growlHighShelf, &channel2BassPeak})
            section->snapToTargets();
        channel2DriveGain.snapToTarget();
        channel2LevelGain.snapToTarget();
    }
    else
    {
        for (RampedBiquad *section :
             {&biteHighpass, &biteFirstOrderHighpass, &biteShelf, &punchFilter})
            section->snapToTargets();
        channel1DriveGain.snapToTarget();
        channel1LevelGain.snapToTarget();
    }
    eqLowShelf.snapToTargets();
    eqHighShelf.snapToTargets();
}

void GuitarAmplifierChains::processChannel1(const float *in, float *out, int n, bool bite)
{
    for (int start = 0; start < n; start += maxFrames)
        runChannel1(in + start, out + start, n - start < maxFrames ? n - start : maxFrames, bite);
}

void GuitarAmplifierChains::processChannel2(const float *in, float *out, int n)
{
    for (int start = 0; start < n; start += maxFrames)
        runChannel2(in + start, out + start, n - start < maxFrames ? n - start : maxFrames);
}

void GuitarAmplifierChains::runChannel1(const float *in, float *out, int n, bool bite)
{
    for (int i = 0; i < n; ++i)
    {
        float v = in[i] + 1e-22f;
        if (bite)
            v = biteShelf.tickFirstOrder(
                biteFirstOrderHighpass.tickFirstOrder(biteHighpass.tick(v)));
        a[i] = times_gain(punchFilter.tick(v), channel1DriveGain) + shaperBias;
    }
    channel1Shaper.process(a, b, (uint32_t)n);
    for (int i = 0; i < n; ++i)
        a[i] = times_gain(channel1DcBlocker.tickFirstOrder(b[i]), channel1LevelGain) + shaperBias;
    outputShaper.process(a, b, (uint32_t)n);
    for (int i = 0; i < n; ++i)
        out[i] = eqHighShelf.tickFirstOrder(
            eqLowShelf.tickFirstOrder(outputDcBlocker.tickFirstOrder(b[i])));
}

void GuitarAmplifierChains::runChannel2(const float *in, float *out, int n)
{
    for (int i = 0; i < n; ++i)
        a[i] = channel2InputScale * channel2Highpass.tick(in[i]) + shaperBias;
    channel2Shaper.process(a, b, (uint32_t)n);
    for (int i = 0; i < n; ++i)
    {
        const float w = channel2DcBlocker.tickFirstOrder(b[i]);
        a[i] = (channel2DriveScale * channel2DriveGain.current) * w;
        channel2DriveGain.step();
    }
    powerShaper.process(a, b, (uint32_t)n);
    for (int i = 0; i < n; ++i)
    {
        float v = times_gain(b[i], channel2LevelGain);
        v = growlHighShelf.tickFirstOrder(growlLowShelf.tickFirstOrder(v));
        v = eqHighShelf.tickFirstOrder(eqLowShelf.tickFirstOrder(channel2BassPeak.tick(v)));
        a[i] = v + shaperBias;
    }
    outputShaper.process(a, b, (uint32_t)n);
    for (int i = 0; i < n; ++i)
        out[i] = outputDcBlocker.tickFirstOrder(b[i]);
}
