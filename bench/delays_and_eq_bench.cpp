// Per-sample cost of the feedback, static and pulse-synced delays and the three- and four-band
// equalisers (the four-band one in both modes).
#include "modular/message.h"
#include "modular/module.h"
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <sstream>
#include <string>

namespace
{

// `signal` on input `audio` (1-based), a pulse every 64 samples on the others.
void run_module(benchmark::State &state, ModuleBench &b, int audio, const std::string &lines)
{
    if (!lines.empty())
    {
        std::istringstream in(lines + "}\n");
        b.m->load_state(b.m, in);
    }
    for (size_t p = 0; p < b.in.size(); ++p)
        for (int i = 0; i < 512; ++i)
            b.in[p][(size_t)i] =
                (int)p + 1 == audio ? 0.5f * sinf(0.05f * (float)i) : (i % 64 < 8 ? 1.0f : 0.0f);
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

} // namespace

static void BM_Delay(benchmark::State &state)
{
    ModuleBench b(create_delay("44100 512 0.3 0.5 delay"));
    b.set(3, MESSAGE_MIDI_INT, 1.0f);
    run_module(state, b, 1, "");
}
BENCHMARK(BM_Delay);

// range(0): 1 while the delay glides.
static void BM_StaticDelay(benchmark::State &state)
{
    ModuleBench b(create_static_delay("44100 512 delay"));
    b.set(1, MESSAGE_MIDI_INT, 60.0f);
    if (state.range(0) == 0)
        for (int k = 0; k < 100; ++k)
            b.process(512);
    run_module(state, b, 1, "");
}
BENCHMARK(BM_StaticDelay)->ArgName("gliding")->Arg(0)->Arg(1);

static void BM_SyncDelay(benchmark::State &state)
{
    ModuleBench b(create_sync_delay("44100 512 delay"));
    run_module(state, b, 2, "");
}
BENCHMARK(BM_SyncDelay);

static void BM_Eq3Band(benchmark::State &state)
{
    ModuleBench b(create_eq_3band("44100 512 eq"));
    run_module(state, b, 1, " low_gain 3\n peak_gain 0.5\n high_gain 2\n");
}
BENCHMARK(BM_Eq3Band);

// range(0): 1 in the compatibility mode.
static void BM_TindelVoskEqualizer(benchmark::State &state)
{
    ModuleBench b(create_tindel_vosk_equalizer("44100 512 eq"));
    run_module(state, b, 1,
               " low_gain 6\n mid1_gain -4\n mid2_gain 3\n high_gain 2\n rm1_compat " +
                   std::to_string(state.range(0)) + "\n");
}
BENCHMARK(BM_TindelVoskEqualizer)->ArgName("compat")->Arg(0)->Arg(1);
