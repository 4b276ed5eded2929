// Per-sample cost of the swept effects: the phaser on its internal LFO (with and without
// feedback), the auto-wahs and the LFO wah by filter design, and the tremolos.
#include "modular/message.h"
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <vector>

namespace
{

void run_module(benchmark::State &state, ModuleBench &b)
{
    std::vector<float> in(512);
    for (int i = 0; i < 512; ++i)
        in[(size_t)i] = 0.5f * sinf(0.05f * (float)i);
    for (std::vector<float> &port : b.in)
        port = in;
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

} // namespace

// range(0): the feedback.
static void BM_Phaser(benchmark::State &state)
{
    ModuleBench b(create_phaser("44100 512 800 0 2 0.5 ph"));
    b.set(9, MESSAGE_VALUE, 0.0f); // the internal LFO
    b.set(2, MESSAGE_VALUE, state.range(0) != 0 ? 0.9f : 0.0f);
    run_module(state, b);
}
BENCHMARK(BM_Phaser)->ArgName("feedback")->Arg(0)->Arg(1);

// range(0): the filter design; range(1): 1 for the -20 dB variant.
static void BM_AutoWah(benchmark::State &state)
{
    ModuleBench b(state.range(1) != 0 ? create_auto_wah_minus_20_db("44100 512 aw")
                                      : create_auto_wah("44100 512 aw"));
    b.set(5, MESSAGE_VALUE, (float)state.range(0));
    run_module(state, b);
}
BENCHMARK(BM_AutoWah)->ArgNames({"design", "minus_20_db"})->ArgsProduct({{0, 1, 5, 6}, {0, 1}});

static void BM_LfoWah(benchmark::State &state)
{
    ModuleBench b(create_wah("44100 512 wah"));
    b.set(6, MESSAGE_VALUE, (float)state.range(0));
    run_module(state, b);
}
BENCHMARK(BM_LfoWah)->ArgName("design")->Arg(0)->Arg(4)->Arg(5);

// range(0): 0 tremolo, 1 tremolo_with_wave_mix (stereo, square and triangle blended).
static void BM_Tremolo(benchmark::State &state)
{
    const bool mixed = state.range(0) != 0;
    ModuleBench b(mixed ? create_tremolo_with_wave_mix("44100 512 tr")
                        : create_tremolo("44100 512 tr"));
    if (mixed)
    {
        b.set(4, MESSAGE_VALUE, 0.5f);
        b.set(5, MESSAGE_VALUE, 1.0f);
    }
    run_module(state, b);
}
BENCHMARK(BM_Tremolo)->ArgName("wave_mix")->Arg(0)->Arg(1);
