// Per-sample cost of the guitar's audio modules and the mallet noise source: the four-section low
// cut, both string mixers plain and following six or seven voice savers (half of them asleep),
// and the noise source held on its flat response, a filter kind or the ten-band bank.
#include "modular/message.h"
#include "modular/module.h"
#include "modular/setup_messages.h"
#include "modular/time_saver.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/chords/Frelk2LowCut.h"
#include "modules/chords/Frelk2StringMixer.h"
#include "modules/chords/FrelkStringMixer.h"
#include "modules/resonator/MalletNoiseSource.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>

namespace
{
void run_blocks(benchmark::State &state, ModuleBench &b)
{
    for (size_t k = 0; k < b.in.size(); ++k)
        for (int i = 0; i < 512; ++i)
            b.in[k][(size_t)i] = 0.3f * sinf(0.031f * (float)(i + 7 * (int)k));
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

// Savers that never sleep on their own (the delay outlasts any run) with every second one asleep.
struct Savers
{
    t_time_saver savers[7] = {};
    t_wake_link link{};

    explicit Savers(int count)
    {
        link = t_wake_link{savers, 0, count, 1 << 30, 1e-4f, nullptr};
        for (int k = 0; k < count; ++k)
        {
            savers[k] = t_time_saver{1 << 30, 1e-4f, 1 << 30, 0, &link, 0.0f, nullptr};
            if (k % 2 == 0)
                time_saver_wake_saver(&savers[k]);
        }
    }
};
} // namespace

static void BM_Frelk2LowCut(benchmark::State &state)
{
    ModuleBench b(create_standard_module<Frelk2LowCut>("44100 512 low_cut"));
    run_blocks(state, b);
}
BENCHMARK(BM_Frelk2LowCut);

// range(0): 0 plain, 1 following a chain of six savers.
static void BM_FrelkStringMixer(benchmark::State &state)
{
    ModuleBench b(create_standard_module<FrelkStringMixer>("44100 512 mixer"));
    Savers savers(6);
    if (state.range(0) == 1)
        setup_send_poly_time_saver(b.m, &savers.link);
    run_blocks(state, b);
}
BENCHMARK(BM_FrelkStringMixer)->ArgName("savers")->Arg(0)->Arg(1);

// range(0): 0 plain, 1 following a chain of seven savers.
static void BM_Frelk2StringMixer(benchmark::State &state)
{
    ModuleBench b(create_standard_module<Frelk2StringMixer>("44100 512 mixer"));
    Savers savers(7);
    if (state.range(0) == 1)
        setup_send_poly_time_saver(b.m, &savers.link);
    run_blocks(state, b);
}
BENCHMARK(BM_Frelk2StringMixer)->ArgName("savers")->Arg(0)->Arg(1);

// range(0): "FilterType": 0 flat, 1 low-pass, 3 band-pass, 4 low and high pass, 5 the bank.
static void BM_MalletNoiseSource(benchmark::State &state)
{
    ModuleBench b(create_standard_module<MalletNoiseSource>("44100 512 noise"));
    b.set(MalletNoiseSource::filterTypeId, MESSAGE_VALUE, (float)state.range(0));
    b.set(MalletNoiseSource::densityId, MESSAGE_VALUE, 20000.0f);
    b.set(MalletNoiseSource::filterPitchModId, MESSAGE_VALUE, 1.0f);
    for (int i = 0; i < 512; ++i)
        b.in[0][(size_t)i] = 1.0f; // the gate held: a sustained strike
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MalletNoiseSource)->ArgName("filter")->Arg(0)->Arg(1)->Arg(3)->Arg(4)->Arg(5);
