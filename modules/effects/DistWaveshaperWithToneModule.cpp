/*
 * Runs the base class's distortion, then shapes its output with at most one of two first-order
 * shelves and blends the input back in. A change to the tone or its modulator redesigns both
 * shelves in parameterChanged(), while process() picks one per block from the same toneGain(). The
 * dry signal is read after the wet one has been written, so the input and output buffers must be
 * separate.
 */
#include "modules/effects/DistWaveshaperWithToneModule.h"

#include "modular/module.h"
#include "modules/dsp/fast_exp2.h"

#include <math.h>

namespace
{
enum
{
    TONE_PARAM = 100,
    MIX_PARAM = 101,
    TONE_MODULATOR_PARAM = TONE_PARAM + 2743
};

// The glide rule for the shelves' targets; with `jump` the filter lands and forgets its history.
void set_shelf(RampedBiquad &filter, float b0, float b1, float a0, float a1, bool jump)
{
    filter.setFirstOrderTargets(b0, b1, a0, a1);
    if (jump)
        filter.snapToTargets();
}
} // namespace

void DistWaveshaperWithToneModule::setup(std::istream &args)
{
    DistWaveshaperModule::setup(args);
    // The shelves come before the parameters because the tone's design divides by their sample
    // rate.
    lowShelf.init((float)sampleRate, 30);
    highShelf.init((float)sampleRate, 30);
    tone.init(TONE_PARAM, 0.316228f, 3.16228f, 1.0f, "tone", 2);
    mix.init(MIX_PARAM, 0.0f, 1.0f, 1.0f, (int)((float)sampleRate * 0.01f), "mix", 1);
    addParameter(&tone, 0);
    addParameter(&mix, 0);
}

float DistWaveshaperWithToneModule::toneGain() const
{
    return tone.getValue() * fast_exp2(tone.autoModulator.ramp.current);
}

void DistWaveshaperWithToneModule::parameterChanged(int id, intptr_t how)
{
    DistWaveshaperModule::parameterChanged(id, how);
    if (id != TONE_PARAM && id != TONE_MODULATOR_PARAM)
        return;
    const float g = toneGain();
    const bool jump = how != PARAMETER_SET_BY_MESSAGE;
    const float kLow = tanf(628.31854f / lowShelf.sampleRate);
    // With g = 2 the low shelf's gain is 0.5 at 0 Hz and 1 at half the rate; the high shelf's is 1
    // and 2.
    const float o = sqrtf(1.0f / g);
    set_shelf(lowShelf, o * kLow + 1.0f, o * kLow - 1.0f, kLow / o + 1.0f, kLow / o - 1.0f, jump);
    const float kHigh = tanf(9424.778f / highShelf.sampleRate) * sqrtf(g);
    set_shelf(highShelf, g + kHigh, kHigh - g, kHigh + 1.0f, kHigh - 1.0f, jump);
}

void DistWaveshaperWithToneModule::process(int numFrames)
{
    DistWaveshaperModule::process(numFrames);
    const float *in = inputBuffer(1);
    float *out = outputBuffer(1);
    if (in == nullptr || out == nullptr || numFrames <= 0)
        return;
    const float g = toneGain();
    // At exactly 1 both shelves have equal numerators and denominators, so neither needs to run.
    RampedBiquad *shelf = g > 1.0f ? &lowShelf : (g < 1.0f ? &highShelf : nullptr);
    if (shelf != nullptr)
        for (int i = 0; i < numFrames; ++i)
            out[i] = shelf->tickFirstOrder(out[i]);
    for (int i = 0; i < numFrames; ++i)
    {
        // The sum can leave 0 to 1: 0.75 plus 0.5 is held at 1, fully wet.
        float m = mix.value.current + mix.autoModulator.ramp.current;
        m = m > 1.0f ? 1.0f : m;
        m = m < 0.0f ? 0.0f : m;
        out[i] = m * out[i] + (1.0f - m) * in[i];
        mix.step();
        mix.autoModulator.ramp.step();
    }
}

void DistWaveshaperWithToneModule::resetSmoothing()
{
    DistWaveshaperModule::resetSmoothing();
    lowShelf.snapToTargets();
    highShelf.snapToTargets();
}
