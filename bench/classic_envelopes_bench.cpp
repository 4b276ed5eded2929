// Per-sample cost of the classic envelopes adsr and vadsr in both segment shapes, over a gate
// that runs every stage within each block.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
// range(0): 0 adsr, 1 vadsr; range(1): 1 linear. 5 ms segments: a 512-sample block of 300
// samples high then 212 low passes attack, decay, sustain and release.
void BM_ClassicEnvelope(benchmark::State &state)
{
    t_module *(*create)(const char *) = state.range(0) != 0 ? create_vadsr : create_adsr;
    ModuleBench b(create("44100 512 0.005 0.005 0.5 0.005 env"));
    b.set(5, MESSAGE_MIDI_INT, (float)state.range(1));
    for (int id : {6, 7, 8, 9})
        b.set(id, MESSAGE_MIDI_INT, 16); // ignored by adsr
    std::fill(b.in[0].begin(), b.in[0].begin() + 300, 1.0f);
    for (size_t k = 1; k < b.in.size(); ++k)
        std::fill(b.in[k].begin(), b.in[k].end(), 0.7f);
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ClassicEnvelope)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"vadsr", "linear"});
} // namespace
