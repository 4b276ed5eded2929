// Per-sample cost of both guitar bodies at 44.1 kHz, in blocks of 512: one block of noise fed
// again and again into the string input, a tenth of it into a compensation input.
#include "modules/guitar/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <stdint.h>

namespace
{
void run_body(benchmark::State &state, t_module *m)
{
    ModuleBench b(m);
    if (b.m == nullptr)
    {
        state.SkipWithError("module not created");
        return;
    }
    uint32_t seed = 1;
    for (float &v : b.in[0])
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float)(int32_t)seed * 4.656613e-10f;
    }
    for (int i = 0; i < 512; ++i)
        b.in[1][(size_t)i] = 0.1f * b.in[0][(size_t)i];
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    state.counters["per_sample"] =
        benchmark::Counter((double)state.iterations() * 512,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_GuitarSoundboard(benchmark::State &state)
{
    run_body(state, create_guitar_soundboard("44100 512 board"));
}
BENCHMARK(BM_GuitarSoundboard);

static void BM_GuitarSoundboardHt3(benchmark::State &state)
{
    run_body(state, create_guitar_soundboard_ht3("44100 512 board"));
}
BENCHMARK(BM_GuitarSoundboardHt3);
