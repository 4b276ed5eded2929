// Per-sample cost of the resonator's nano kit at control blocks of 44 frames (1 ms at 44.1 kHz) and
// 256 frames: a low-pass biquad element with its cutoff moving every block, the audio nodes (gain
// gliding, adder, crossfader, switch, RMS meter) one after another, the modal resonator of each
// kind at 64 and 71 modes, and the dynamics blocks (stereo limiter, gate, expander and envelope
// matcher of both channels), and the whole effect as the "object" module runs it (512-frame blocks
// through the engine wrapper), awake on noise and asleep on silence.
#include "modules/resonator/NanoObject.h"
#include "modules/resonator/nano/NanoAdder.h"
#include "modules/resonator/nano/NanoAmp.h"
#include "modules/resonator/nano/NanoBiquadFilter.h"
#include "modules/resonator/nano/NanoCrossfader.h"
#include "modules/resonator/nano/NanoElement.h"
#include "modules/resonator/nano/NanoEnvelopeMatcher.h"
#include "modules/resonator/nano/NanoLimiter.h"
#include "modules/resonator/nano/NanoModalResonator.h"
#include "modules/resonator/nano/NanoRmsExpander.h"
#include "modules/resonator/nano/NanoRmsGate.h"
#include "modules/resonator/nano/NanoRmsMeter.h"
#include "modules/resonator/nano/NanoSwitch.h"
#include "plugin/engines/NanoDSPSynthWrapper.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const float RATE = 44100.0f;

std::vector<float> noise()
{
    std::vector<float> samples(kNanoMaxFrames);
    unsigned seed = 12345u;
    for (float &s : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        s = (float)(seed >> 8) / 8388608.0f - 1.0f;
    }
    return samples;
}

void countSamples(benchmark::State &state, int frames)
{
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["per_sample"] =
        benchmark::Counter((double)state.iterations() * frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NanoBiquadElement(benchmark::State &state)
{
    const int frames = (int)state.range(0);
    const std::vector<float> input = noise();
    NanoElement<NanoBiquadLowPass> e;
    e.init(RATE);
    e.block.input = input.data();
    int block = 0;
    for (auto _ : state)
    {
        e.outer[0].latch(500.0f + (float)(block++ % 64) * 50.0f);
        e.render(frames);
        benchmark::DoNotOptimize(e.block.output[frames - 1]);
    }
    countSamples(state, frames);
}
BENCHMARK(BM_NanoBiquadElement)->Arg(44)->Arg(256);

void BM_NanoAudioNodes(benchmark::State &state)
{
    const int frames = (int)state.range(0);
    const std::vector<float> input = noise();
    NanoAmp amp;
    NanoAdder adder;
    NanoCrossfader fader;
    NanoSwitch sw;
    NanoRmsMeter meter;
    amp.init(RATE);
    adder.init(RATE);
    fader.init(RATE);
    sw.init(RATE);
    meter.init(RATE);
    amp.input = input.data();
    adder.input1 = amp.output;
    adder.input2 = input.data();
    fader.input1 = input.data();
    fader.input2 = adder.output;
    sw.input = fader.output;
    meter.input = sw.output[0];
    int block = 0;
    for (auto _ : state)
    {
        amp.kAmp.value = (block % 2 == 0) ? 0.5f : 1.0f; // a glide in every block
        fader.kValue.value = (float)(block % 3) * 0.5f - 0.5f;
        ++block;
        amp.render(frames);
        adder.render(frames);
        fader.render(frames);
        sw.render(frames);
        meter.render(frames);
        benchmark::DoNotOptimize(meter.kLastRMSOut.value);
    }
    countSamples(state, frames);
}
BENCHMARK(BM_NanoAudioNodes)->Arg(44)->Arg(256);

// Kind, mode count; 44-frame blocks with the pitch moving a little every block, so every block
// glides and interpolates.
void BM_NanoModalResonator(benchmark::State &state)
{
    const int frames = 44;
    const std::vector<float> input = noise();
    NanoModalResonator r;
    r.init(RATE);
    r.input = input.data();
    r.kType.value = (float)state.range(0);
    r.kQuality.value = (float)state.range(1);
    int block = 0;
    for (auto _ : state)
    {
        r.kPitch.value = (float)(block++ % 16) * 0.01f;
        r.render(frames);
        benchmark::DoNotOptimize(r.output[frames - 1]);
    }
    countSamples(state, frames);
}
BENCHMARK(BM_NanoModalResonator)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {64, 71}});

// One stereo limiter and, per channel, a gate, an expander and an envelope matcher element, all
// open and working.
void BM_NanoDynamics(benchmark::State &state)
{
    const int frames = (int)state.range(0);
    const std::vector<float> input = noise();
    NanoLimiter limiter;
    NanoRmsGate gate[2];
    NanoRmsExpander expander[2];
    NanoElement<NanoEnvelopeMatcher> matcher[2];
    limiter.init(RATE);
    limiter.inputLeft = input.data();
    limiter.inputRight = input.data();
    for (int c = 0; c < 2; ++c)
    {
        gate[c].init(RATE);
        gate[c].input = input.data();
        gate[c].kRMSInput.value = 0.5f;
        expander[c].init(RATE);
        expander[c].input = gate[c].output;
        expander[c].kKneeLevel.value = 0.003162f;
        matcher[c].init(RATE);
        matcher[c].block.input = expander[c].output;
        matcher[c].outer[2].latch(0.1f); // kIntegrationTime
    }
    int block = 0;
    for (auto _ : state)
    {
        const float level = (block++ % 2 == 0) ? 0.002f : 0.5f; // the expander glides
        for (int c = 0; c < 2; ++c)
        {
            expander[c].kRMSInput.value = level;
            matcher[c].outer[0].latch(level); // kReferenceEnvelope
            gate[c].render(frames);
            expander[c].render(frames);
            matcher[c].render(frames);
        }
        limiter.render(frames);
        benchmark::DoNotOptimize(limiter.outputLeft[frames - 1]);
    }
    countSamples(state, frames);
}
BENCHMARK(BM_NanoDynamics)->Arg(44)->Arg(256);
// Argument 1: awake on noise at a quarter of full scale; 0: silence, after the elements fell
// asleep.
void BM_ResonatorObject(benchmark::State &state)
{
    const bool awake = state.range(0) != 0;
    const int frames = 512;
    std::vector<float> left(frames), right(frames);
    const std::vector<float> n = noise();
    for (int j = 0; j < frames; ++j)
        left[j] = right[j] = awake ? 0.25f * n[j % kNanoMaxFrames] : 0.0f;
    const float *inputs[2] = {left.data(), right.data()};
    std::vector<float> outLeft(frames), outRight(frames);
    float *outputs[2] = {outLeft.data(), outRight.data()};
    NanoDSPSynthWrapper<NanoObject> wrapper;
    wrapper.setSampleRate(RATE);
    wrapper.setParameter(5, 2.63438f); // the module's default decay
    for (int b = 0; b < 200; ++b)      // 2.3 s: asleep on silence
        wrapper.render(inputs, outputs, frames);
    for (auto _ : state)
    {
        wrapper.render(inputs, outputs, frames);
        benchmark::DoNotOptimize(outLeft[frames - 1]);
    }
    countSamples(state, frames);
}
BENCHMARK(BM_ResonatorObject)->Arg(1)->Arg(0);
} // namespace
