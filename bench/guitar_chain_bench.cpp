// Per-sample cost of what follows a guitar string: the pickups (humbuckers on both), gtr_amp
// with both stages on and the tone stack.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/guitar/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <math.h>
#include <utility>

namespace
{

// A sine on every input, 0.5 high; the MIDI-scale messages (id, value) first.
void run_module(benchmark::State &state, ModuleBench &b,
                std::initializer_list<std::pair<int, int>> messages)
{
    for (const auto &message : messages)
        b.set(message.first, MESSAGE_MIDI_INT, (float)message.second);
    for (std::vector<float> &port : b.in)
        for (int i = 0; i < 512; ++i)
            port[(size_t)i] = 0.5f * sinf(0.05f * (float)i);
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

} // namespace

static void BM_GuitarPickupHumbuckersBoth(benchmark::State &state)
{
    ModuleBench b(create_guitar_pickup("44100 512 0 pickup"));
    run_module(state, b, {{1, 1}, {40, 1}});
}
BENCHMARK(BM_GuitarPickupHumbuckersBoth);

static void BM_GtrAmp(benchmark::State &state)
{
    ModuleBench b(create_gtr_amp("44100 512 amp"));
    run_module(state, b, {});
}
BENCHMARK(BM_GtrAmp);

static void BM_ToneStack(benchmark::State &state)
{
    ModuleBench b(create_tone_stack("44100 512 tone"));
    run_module(state, b, {});
}
BENCHMARK(BM_ToneStack);
