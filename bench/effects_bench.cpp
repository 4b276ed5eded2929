// Per-sample cost of the effect modules: the distortion in each type, on and while fading.
#include "modular/message.h"
#include "modular/module.h"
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
} // namespace
