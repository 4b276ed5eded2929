// Per-sample cost of the multimode filters with a moving cutoff, so the engines recompute at every
// step: kp5_multimode_filter by type (4 and 5 the vowels, 6 the ladder), response (the vowels' Q
// 20 or 45) and drive at 44.1 and 48 kHz; qm3_multimode_filter by type and response.
#include "modular/message.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/KP5MultimodeFilter.h"
#include "modules/voice/QM3MultimodeFilter.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <string>

namespace
{
// range(0) type, range(1) resp, range(2) drive (KP5 only), range(3) sample rate.
template <typename T>
void runFilter(benchmark::State &state)
{
    const int rate = (int)state.range(3);
    ModuleBench b(create_standard_module<T>((std::to_string(rate) + " 512 f").c_str()));
    b.set(16, MESSAGE_VALUE, (float)state.range(0));
    b.set(17, MESSAGE_VALUE, (float)state.range(1));
    if (state.range(2) != 0)
        b.set(18, MESSAGE_VALUE, (float)state.range(2));
    b.set(3, MESSAGE_VALUE, 2.0f);
    b.set(6, MESSAGE_VALUE, 1.0f); // LFO amount on input 3
    for (size_t i = 0; i < b.in[0].size(); ++i)
        b.in[0][i] = 0.8f * sinf(6.2831855f * 220.0f * (float)i / (float)rate);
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

void BM_KP5MultimodeFilter(benchmark::State &state)
{
    runFilter<KP5MultimodeFilter>(state);
}
BENCHMARK(BM_KP5MultimodeFilter)
    ->ArgNames({"type", "resp", "drive", "rate"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}, {0, 3}, {44100, 48000}});

void BM_QM3MultimodeFilter(benchmark::State &state)
{
    runFilter<QM3MultimodeFilter>(state);
}
BENCHMARK(BM_QM3MultimodeFilter)
    ->ArgNames({"type", "resp", "drive", "rate"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}, {0}, {44100}});
} // namespace
