// Per-sample cost of the effect rack's reverberator (steady, with its gains gliding, off) and of
// its three-band equaliser.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/EffectEq3.h"
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <vector>

namespace
{
void feed_sines(ModuleBench &b)
{
    for (size_t port = 0; port < b.in.size(); ++port)
        for (int i = 0; i < 512; ++i)
            b.in[port][(size_t)i] = 0.5f * sinf((0.03f + 0.01f * (float)port) * (float)i);
}

} // namespace

// range(0): 0 on, 1 on with the dry and wet gains always gliding (a mix message every block), 2
// off.
static void BM_Reverberator(benchmark::State &state)
{
    ModuleBench b(create_reverberator("44100 512 r"));
    feed_sines(b);
    if (state.range(0) == 2)
        b.set(7, MESSAGE_MIDI_INT, 0.0f);
    int blocks = 0;
    for (auto _ : state)
    {
        if (state.range(0) == 1)
            b.set(6, MESSAGE_MIDI_INT, (float)(++blocks % 2 * 127));
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Reverberator)->ArgName("state")->Arg(0)->Arg(1)->Arg(2);

// range(0): 0 at rest, 1 with a band gliding (a gain message every block).
static void BM_EffectEq3(benchmark::State &state)
{
    ModuleBench b(create_standard_module<EffectEq3>("44100 512 eq"));
    feed_sines(b);
    b.set(1, MESSAGE_VALUE, 4.0f);
    b.set(3, MESSAGE_VALUE, 0.5f);
    int blocks = 0;
    for (auto _ : state)
    {
        if (state.range(0) == 1)
            b.set(2, MESSAGE_VALUE, ++blocks % 2 == 0 ? 3.0f : 0.3f);
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_EffectEq3)->ArgName("gliding")->Arg(0)->Arg(1);
