/*
 * Sets up three spring lines and a high-pass once, then for each block either copies the input or
 * sends every filtered sample through all three lines and blends their average with the dry
 * sample. The mix parameter's two smoothers hold the dry and wet gains and step once per processed
 * frame. Switching off goes through parameterChanged to resetSmoothing, which empties the lines
 * and ends any gain ramp.
 */
#include "modules/guitar/GuitarSpringReverbModule.h"

#include <string.h>

void GuitarSpringReverbModule::setup(std::istream &)
{
    const float fs = (float)sampleRate;
    const float delays[lineCount] = {0.035f, 0.038f, 0.041f};
    for (int k = 0; k < lineCount; ++k)
    {
        SpringLine &spring = lines[k];
        // prepare comes first because the later setters use its rate and length; setLengthRatio
        // must precede setDelay, which places the junction again from the stored ratio. At 48 kHz
        // the 35 ms line has 1680 frames and its junction lies at (int)(1680 · 0.453) = 761.
        spring.prepare(fs);
        spring.setCutOff(12009.0f);
        spring.dampingCoef = 0.787f;
        spring.setLengthRatio(0.453f);
        spring.setSurfaceRatio(0.807f);
        spring.diffG = 0.495f;
        spring.diffDelay = (int)(0.0020408162f * fs);
        spring.setDelay(delays[k]);
    }
    highpass.init(fs, RampedBiquad::defaultRampLength);
    const float k = 616.0402f / fs;
    highpass.setFirstOrderTargets(1.0f, -1.0f, 1.0f + k, k - 1.0f);
    highpass.snapToTargets();

    onOff.init(onOffId, 1, "on_off", "Off", "On");
    mix.init(mixId, 0.0f, 0.5f, sampleRate / 1000, "mix");
    addParameter(&onOff, 0);
    addParameter(&mix, 0);
}

void GuitarSpringReverbModule::process(int numFrames)
{
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr || numFrames <= 0)
        return;
    t_smooth_var &dry = *mix.getSmoother(0), &wet = *mix.getSmoother(1);
    // A mix that has just reached zero is still processed until the dry gain arrives at its
    // target, so the fade-out is heard to its end. On the copying path neither the lines nor the
    // smoothers advance.
    if (onOff.getMidiValue() == 0 ||
        ((int)mix.getMidiValueFloat() == 0 && dry.target == dry.current))
    {
        // memmove, unlike memcpy, allows the input and output buffers to overlap.
        memmove(out, in, (size_t)numFrames * sizeof(float));
        return;
    }
    for (int i = 0; i < numFrames; ++i)
    {
        const float x = in[i];
        const float h = highpass.tickFirstOrder(x);
        const float o1 = lines[0].tick(h);
        const float o2 = lines[1].tick(h);
        const float o3 = lines[2].tick(h);
        out[i] = (o1 + o2 + o3) * (wet.current * 0.33333334f) + x * dry.current;
        dry.step();
        wet.step();
    }
}

void GuitarSpringReverbModule::parameterChanged(int id, intptr_t)
{
    if (id == onOffId && onOff.getMidiValue() == 0)
        resetSmoothing();
}

void GuitarSpringReverbModule::resetSmoothing()
{
    for (SpringLine &spring : lines)
        spring.clear();
    mix.getSmoother(0)->snapToTarget();
    mix.getSmoother(1)->snapToTarget();
    highpass.snapToTargets();
}
