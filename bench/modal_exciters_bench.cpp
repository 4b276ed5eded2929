// Per-sample cost of the noise-blend mallets striking a 25-mode beam once a second (mallet and beam
// together), beside the toolkit's modal bar struck as often (BM_StkModalBarMarimba).
#include "bench/modal_bench_runs.h"
#include "modules/modal/creators.h"

#include <benchmark/benchmark.h>

static void BM_QelMalletStrikingBeam25(benchmark::State &state)
{
    run_excited(state, create_qel_mallet("44100 512 mallet"),
                create_beam("44100 512 1.2 261.62 10 25 0.3 0.3 beam"));
}
BENCHMARK(BM_QelMalletStrikingBeam25);

static void BM_VdMalletStrikingBeam25(benchmark::State &state)
{
    run_excited(state, create_vd_mallet("44100 512 mallet"),
                create_beam("44100 512 1.2 261.62 10 25 0.3 0.3 beam"));
}
BENCHMARK(BM_VdMalletStrikingBeam25);
