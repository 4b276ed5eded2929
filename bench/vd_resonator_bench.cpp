// Per-sample cost of vd_resonator, tail included: a string of 30 modes, a plate of 70 modes and the
// open tube, each struck once a second by a gate edge and a force impulse with the damper lifted,
// to be read beside BM_StkModalBarMarimba (the toolkit's modal bar struck as often) in the same
// program.
#include "bench/modal_bench_runs.h"
#include "modular/DenormalGuard.h"
#include "modules/modal/creators.h"

namespace
{
void run_vd_resonator(benchmark::State &state, int type, int selector)
{
    ModuleBench b(create_vd_resonator("44100 512 0 vd"));
    b.set(60, MESSAGE_MIDI_INT, (float)type);
    b.set(45, MESSAGE_MIDI_INT, (float)selector);
    b.set(40, MESSAGE_MIDI_INT, 1.0f); // stereo
    std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
    int block = 0;
    for (auto _ : state)
    {
        b.in[1][0] = block == 0 ? 1.0f : 0.0f;
        std::fill(b.in[5].begin(), b.in[5].end(), block == 0 ? 1.0f : 0.0f);
        {
            DenormalGuard guard; // as the graph renders each block
            b.process(512);
        }
        benchmark::DoNotOptimize(b.out[0][511]);
        benchmark::DoNotOptimize(b.out[1][511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

static void BM_VdResonatorString30(benchmark::State &state)
{
    run_vd_resonator(state, 0, 2);
}
BENCHMARK(BM_VdResonatorString30);

static void BM_VdResonatorPlate70(benchmark::State &state)
{
    run_vd_resonator(state, 5, 3);
}
BENCHMARK(BM_VdResonatorPlate70);

static void BM_VdResonatorOpenTube(benchmark::State &state)
{
    run_vd_resonator(state, 7, 2);
}
BENCHMARK(BM_VdResonatorOpenTube);
