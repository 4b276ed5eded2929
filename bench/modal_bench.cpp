// Per-sample cost of struck mode banks, tail included: a 25-mode beam, an 11-mode marimba and the
// fork struck once a second with the damper lifted, beside the toolkit's modal bar with its marimba
// preset struck as often; and one electric-piano note a second, held half a second and released,
// beside the toolkit's electric piano played the same way; a mallet striking the beam and a
// plectrum plucking an 11-mode string once a second, beside the toolkit's modal bar and plucked
// string.
#include "bench/modal_bench_runs.h"
#include "modules/modal/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>
#if defined(QEL_HAVE_STK)
#include <stk/ModalBar.h>
#include <stk/Plucked.h>
#include <stk/Rhodey.h>
#endif

#include <algorithm>

namespace
{
const int BLOCKS_HELD = 43;

void run_struck(benchmark::State &state, t_module *m)
{
    ModuleBench b(m);
    std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
    int block = 0;
    for (auto _ : state)
    {
        b.in[1][0] = block == 0 ? 1.0f : 0.0f;
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

static void BM_StruckBeam25(benchmark::State &state)
{
    run_struck(state, create_beam("44100 512 1.2 261.62 10 25 0.3 0.3 beam"));
}
BENCHMARK(BM_StruckBeam25);

static void BM_StruckFork(benchmark::State &state)
{
    run_struck(state, create_fork("44100 512 fork"));
}
BENCHMARK(BM_StruckFork);

static void BM_ElectricPianoNote(benchmark::State &state)
{
    ModuleBench b(create_electric_piano("44100 512 ep"));
    int block = 0;
    for (auto _ : state)
    {
        std::fill(b.in[0].begin(), b.in[0].end(), block < BLOCKS_HELD ? 1.0f : 0.0f);
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ElectricPianoNote);

static void BM_MalletStrikingBeam25(benchmark::State &state)
{
    run_excited(state, create_mallet("44100 512 500 1 mallet"),
                create_beam("44100 512 1.2 261.62 10 25 0.3 0.3 beam"));
}
BENCHMARK(BM_MalletStrikingBeam25);

static void BM_PlectrePluckingString11(benchmark::State &state)
{
    run_excited(state, create_plectre("44100 512 500 1 plectre"),
                create_string("44100 512 1 261.62 10 0 11 0.2 0.2 string"));
}
BENCHMARK(BM_PlectrePluckingString11);

static void BM_StruckMarimba11(benchmark::State &state)
{
    run_struck(state, create_marimba("44100 512 1 261.62 10 11 0.3 0.3 marimba"));
}
BENCHMARK(BM_StruckMarimba11);

#if defined(QEL_HAVE_STK)
static void BM_StkModalBarMarimba(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::Stk::setRawwavePath("/usr/share/stk/rawwaves/");
    stk::ModalBar bar;
    bar.setPreset(0);
    float out[512];
    int block = 0;
    for (auto _ : state)
    {
        if (block == 0)
            bar.noteOn(261.62, 0.8);
        for (float &v : out)
            v = (float)bar.tick();
        benchmark::DoNotOptimize(out[511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StkModalBarMarimba);
#endif

#if defined(QEL_HAVE_STK)
static void BM_StkRhodeyNote(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::Stk::setRawwavePath("/usr/share/stk/rawwaves/");
    stk::Rhodey piano;
    float out[512];
    int block = 0;
    for (auto _ : state)
    {
        if (block == 0)
            piano.noteOn(261.62, 0.8);
        else if (block == BLOCKS_HELD)
            piano.noteOff(0.5);
        for (float &v : out)
            v = (float)piano.tick();
        benchmark::DoNotOptimize(out[511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StkRhodeyNote);
#endif

#if defined(QEL_HAVE_STK)
static void BM_StkPluckedNote(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::Plucked string(50.0);
    float out[512];
    int block = 0;
    for (auto _ : state)
    {
        if (block == 0)
            string.noteOn(261.62, 0.8);
        for (float &v : out)
            v = (float)string.tick();
        benchmark::DoNotOptimize(out[511]);
        block = (block + 1) % BLOCKS_PER_STRIKE;
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StkPluckedNote);
#endif
