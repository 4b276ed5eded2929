// Per-sample cost of the small effects: the classic compressor (compressing), the panpot, the
// sample and hold, the holder (playing), the inverter and the repeater (replaying).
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

// A sine on every input, 0.5 high.
void run_module(benchmark::State &state, ModuleBench &b, const std::string &lines)
{
    // Callers pass only settings lines, each ending in a newline, because the closing brace is
    // appended here; an empty string skips load_state and keeps the creator's settings.
    if (!lines.empty())
    {
        std::istringstream in(lines + "}\n");
        b.m->load_state(b.m, in);
    }
    // Filled once, outside the timed loop, so each block replays the same 512 samples. The phase
    // ends at 0.05 * 511 = 25.55 radians, just past four cycles, so the input steps from about 0.2
    // back to 0 at each block boundary.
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

static void BM_Compressor(benchmark::State &state)
{
    ModuleBench b(create_compressor("44100 512 comp"));
    // The threshold number is below the sine's 0.5 peak; raising it past that peak could change
    // which path is timed.
    run_module(
        state, b,
        " in_gain 1\n out_gain 1\n threshold 0.1\n ratio 0.25\n on_off 1\n level_in_out 1\n");
}
BENCHMARK(BM_Compressor);

static void BM_Panpot(benchmark::State &state)
{
    ModuleBench b(create_panpot("44100 512 0.3 0 pan"));
    run_module(state, b, " modulation 0.5\n");
}
BENCHMARK(BM_Panpot);

static void BM_Hold(benchmark::State &state)
{
    ModuleBench b(create_hold("44100 512 hold"));
    run_module(state, b, "");
}
BENCHMARK(BM_Hold);

static void BM_Holder(benchmark::State &state)
{
    ModuleBench b(create_holder("44100 512 holder"));
    run_module(state, b, " length 0.05\n");
}
BENCHMARK(BM_Holder);

static void BM_Inverter(benchmark::State &state)
{
    ModuleBench b(create_inverter("44100 512 inv"));
    run_module(state, b, "");
}
BENCHMARK(BM_Inverter);

static void BM_Repeater(benchmark::State &state)
{
    ModuleBench b(create_repeater("44100 512 rep"));
    // No warm-up blocks run after these settings load, so anything the repeater does before
    // replaying is timed too.
    run_module(state, b, " source 0\n arm 1\n");
}
BENCHMARK(BM_Repeater);
