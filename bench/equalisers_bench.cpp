// Per-sample cost of the class-based equalisers: the band by type and order, at rest and
// gliding; the channel equaliser with four bands on, steady and with every band gliding; the
// one-knob and the tone equaliser.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/ChannelEq.h"
#include "modules/effects/EqBand.h"
#include "modules/effects/FrelkEq.h"
#include "modules/effects/MagicEq.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>

namespace
{
void feed_sines(ModuleBench &b)
{
    for (size_t port = 0; port < b.in.size(); ++port)
        for (int i = 0; i < 512; ++i)
            b.in[port][(size_t)i] = 0.5f * sinf((0.03f + 0.01f * (float)port) * (float)i);
}

// Blocks of 512 frames; with `glide` a message every block keeps a design gliding.
void run_blocks(benchmark::State &state, ModuleBench &b, int id, float low, float high, bool glide)
{
    feed_sines(b);
    int blocks = 0;
    for (auto _ : state)
    {
        if (glide)
            b.set(id, MESSAGE_VALUE, ++blocks % 2 == 0 ? low : high);
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

// range(0): type (1 peak, 3 low-pass, 4 band-pass); range(1): order index (1 "ordre 2", 5
// "ordre 8"); range(2): 1 with the gain gliding.
static void BM_EqBand(benchmark::State &state)
{
    ModuleBench b(create_standard_module<EqBand>("44100 512 band"));
    b.set(EqBand::typeId, MESSAGE_VALUE, (float)state.range(0));
    b.set(EqBand::orderId, MESSAGE_VALUE, (float)state.range(1));
    b.set(EqBand::dbGainId, MESSAGE_VALUE, 6.0f);
    run_blocks(state, b, EqBand::frequencyCoarseId, 800.0f, 1200.0f, state.range(2) == 1);
}
BENCHMARK(BM_EqBand)
    ->ArgNames({"type", "order", "glide"})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({3, 1, 0})
    ->Args({3, 5, 0})
    ->Args({3, 5, 1})
    ->Args({4, 3, 0});

// range(0): 0 steady, 1 with every band's gain gliding (the coefficients redesigned per sample).
static void BM_ChannelEq(benchmark::State &state)
{
    ModuleBench b(create_standard_module<ChannelEq>("44100 512 channel"));
    for (int band = 0; band < ChannelEq::bandCount; ++band)
    {
        const int k = ChannelEq::parametersPerBand * band;
        b.set(k, MESSAGE_VALUE, 1.0f);                           // on
        b.set(k + 1, MESSAGE_VALUE, (float)band);                // high-pass, shelf, peak, shelf
        b.set(k + 2, MESSAGE_VALUE, 200.0f * (float)(band + 1)); // frequency
        b.set(k + 4, MESSAGE_VALUE, 6.0f);                       // gain
    }
    feed_sines(b);
    for (int i = 0; i < 20; ++i)
        b.process(512); // past the fade-in and the glides
    int blocks = 0;
    for (auto _ : state)
    {
        const float gain = ++blocks % 2 == 0 ? 3.0f : 6.0f;
        if (state.range(0) == 1)
            for (int band = 0; band < ChannelEq::bandCount; ++band)
                b.set(ChannelEq::parametersPerBand * band + 4, MESSAGE_VALUE, gain);
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        benchmark::DoNotOptimize(b.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ChannelEq)->ArgName("glide")->Arg(0)->Arg(1);

// range(0): order index; range(1): 1 with the gain gliding.
static void BM_MagicEq(benchmark::State &state)
{
    ModuleBench b(create_standard_module<MagicEq>("44100 512 magic"));
    b.set(MagicEq::orderId, MESSAGE_VALUE, (float)state.range(0));
    b.set(MagicEq::dbGainId, MESSAGE_VALUE, 6.0f);
    run_blocks(state, b, MagicEq::dbGainId, -6.0f, 6.0f, state.range(1) == 1);
}
BENCHMARK(BM_MagicEq)->ArgNames({"order", "glide"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

// range(0): 1 with the mid peak gliding.
static void BM_FrelkEq(benchmark::State &state)
{
    ModuleBench b(create_standard_module<FrelkEq>("44100 512 frelk"));
    b.set(FrelkEq::lowGainId, MESSAGE_VALUE, 2.0f);
    b.set(FrelkEq::highGainId, MESSAGE_VALUE, 0.5f);
    run_blocks(state, b, FrelkEq::midGainId, 0.5f, 3.0f, state.range(0) == 1);
}
BENCHMARK(BM_FrelkEq)->ArgName("glide")->Arg(0)->Arg(1);
