// Per-sample cost of the effect modules: the distortion in each type, on and while fading; the
// waveshapers over each oversampler and the waveshaper distortion with tone.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/dsp/AsymWaveshapers.h"
#include "modules/effects/DistWaveshaperWithToneModule.h"
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <vector>

namespace
{
std::vector<float> bench_signal()
{
    std::vector<float> x(512);
    for (int i = 0; i < 512; ++i)
        x[(size_t)i] = 0.6f * sinf(0.031f * (float)i);
    return x;
}

// range(0): the distortion type.
void BM_Distortion(benchmark::State &state)
{
    ModuleBench t(create_distortion("44100 512 d"));
    t.set(4, MESSAGE_MIDI_INT, (float)state.range(0));
    t.input(1, bench_signal());
    for (auto _ : state)
    {
        t.process(512);
        benchmark::DoNotOptimize(t.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Distortion)->DenseRange(0, 6);

// The crossfade's extra pass, kept running by switching back and forth.
void BM_DistortionFading(benchmark::State &state)
{
    ModuleBench t(create_distortion("44100 512 d"));
    t.input(1, bench_signal());
    int on = 0;
    for (auto _ : state)
    {
        t.set(65535, MESSAGE_MIDI_INT, (float)on);
        on = 1 - on;
        t.process(512);
        benchmark::DoNotOptimize(t.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_DistortionFading);

// The waveshaper kernels of the distortions and amplifiers: one curve over each oversampler.
template <typename O, int factor>
void BM_Asym1Waveshaper(benchmark::State &state)
{
    Asym1Waveshaper<O, factor> shaper(-0.15f, 0.15f, -1.0f, 1.0f);
    std::vector<float> in = bench_signal(), out(512);
    for (auto _ : state)
    {
        shaper.process(in.data(), out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK_TEMPLATE(BM_Asym1Waveshaper, Oversampler1x, 1);
BENCHMARK_TEMPLATE(BM_Asym1Waveshaper, Oversampler4x, 4);
BENCHMARK_TEMPLATE(BM_Asym1Waveshaper, BetterOversampler4x, 4);
BENCHMARK_TEMPLATE(BM_Asym1Waveshaper, MalvaneOversampler4x, 4);

// The rack's heaviest distortion preset: the tube curve at 4x Malvane, then tone and mix.
void BM_DistWaveshaperWithTone(benchmark::State &state)
{
    ModuleBench t(create_standard_module<DistWaveshaperWithToneModule>("44100 512 d"));
    t.set(1, MESSAGE_MIDI_INT, 7);
    t.set(2, MESSAGE_MIDI_INT, 3);
    t.set(100, MESSAGE_VALUE, 2.0f);
    t.input(1, bench_signal());
    for (auto _ : state)
    {
        t.process(512);
        benchmark::DoNotOptimize(t.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_DistWaveshaperWithTone);
} // namespace
