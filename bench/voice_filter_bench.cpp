// Per-sample cost of the voice filter kp5_multimode_filter by type, response and drive, at
// 44.1 and 48 kHz, with a moving cutoff so the engines recompute at every step.
#include "modular/message.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/KP5MultimodeFilter.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <string>

namespace
{
void fillSine(ModuleBench &b, float hz, int rate)
{
    for (size_t i = 0; i < b.in[0].size(); ++i)
        b.in[0][i] = 0.8f * sinf(6.2831855f * hz * (float)i / (float)rate);
}

// range(0) type, range(1) resp, range(2) drive, range(3) sample rate.
void BM_KP5MultimodeFilter(benchmark::State &state)
{
    const int rate = (int)state.range(3);
    ModuleBench b(
        create_standard_module<KP5MultimodeFilter>((std::to_string(rate) + " 512 f").c_str()));
    b.set(16, MESSAGE_VALUE, (float)state.range(0));
    b.set(17, MESSAGE_VALUE, (float)state.range(1));
    b.set(18, MESSAGE_VALUE, (float)state.range(2));
    b.set(3, MESSAGE_VALUE, 2.0f);
    b.set(6, MESSAGE_VALUE, 1.0f); // LFO amount on input 3
    fillSine(b, 220.0f, rate);
    long frames = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < 512; ++i)
            b.in[2][i] = sinf((float)(frames + (long)i) * 0.0005f);
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        frames += 512;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_KP5MultimodeFilter)
    ->ArgNames({"type", "resp", "drive", "rate"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}, {0, 3}, {44100, 48000}});
} // namespace
