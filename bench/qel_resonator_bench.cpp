// Per-sample cost of the qel_resonator struck once a second, tail included: resonator A alone as a
// 31-mode string, and A driving B as two 71-mode strings. Its yardstick is the toolkit's modal bar
// struck as often (BM_StkModalBarMarimba in modal_bench.cpp).
#include "modules/modal/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
const int BLOCKS_PER_STRIKE = 86; // about a second at 44.1 kHz

// The damper falls for the last block of each second and rises with a force pulse at its start.
void run_qel(benchmark::State &state, int topologie, int quality_a, int quality_b)
{
    ModuleBench b(create_qel_resonator("44100 512 q"));
    b.set(topologie, MESSAGE_MIDI_INT, 1.0f);
    b.set(45, MESSAGE_VALUE, (float)quality_a);
    b.set(245, MESSAGE_VALUE, (float)quality_b);
    int block = 0;
    for (auto _ : state)
    {
        std::fill(b.in[0].begin(), b.in[0].end(), block == BLOCKS_PER_STRIKE - 1 ? 0.0f : 1.0f);
        b.in[1][0] = block == 0 ? 1.0f : 0.0f;
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

static void BM_QelResonatorAlone31(benchmark::State &state)
{
    run_qel(state, 310, 2, 2);
}
BENCHMARK(BM_QelResonatorAlone31);

static void BM_QelResonatorCoupled71(benchmark::State &state)
{
    run_qel(state, 313, 3, 3);
}
BENCHMARK(BM_QelResonatorCoupled71);
