// Per-sample cost of the noise-blend mallets striking a 25-mode beam once a second (mallet and beam
// together), beside the toolkit's modal bar struck as often (BM_StkModalBarMarimba) and the
// engine's random source drawn once a sample alone, and of a bowed string beside the toolkit's
// bowed string.
#include "bench/modal_bench_runs.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/creators.h"

#include <benchmark/benchmark.h>
#if defined(QEL_HAVE_STK)
#include <stk/Bowed.h>
#endif

#include <algorithm>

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

// The floor of the mallets and of the flue pipes' turbulence: one draw of the process-wide random
// source a sample, nothing else.
static void BM_Rand15PerSample(benchmark::State &state)
{
    int drawn[512];
    for (auto _ : state)
    {
        for (int &v : drawn)
            v = rand15();
        benchmark::DoNotOptimize(drawn);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Rand15PerSample);

// An 11-mode bowed string bowed without pause (bow velocity and force inputs held at 1), beside the
// toolkit's bowed string holding one note.
static void BM_BowedString11(benchmark::State &state)
{
    ModuleBench b(create_bowed_string("44100 512 1 261.62 10 0 11 0.2 0.2 bowed"));
    for (int id : {7, 8, 4})
    {
        t_message message{};
        message.kind = MESSAGE_MIDI_INT;
        message.id = id;
        message.value.i = id == 7 ? 32 : (id == 8 ? 90 : 32);
        b.m->set_parameter(b.m, &message);
    }
    std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
    std::fill(b.in[1].begin(), b.in[1].end(), 1.0f);
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_BowedString11);

#if defined(QEL_HAVE_STK)
static void BM_StkBowedNote(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::Bowed string(50.0);
    string.noteOn(261.62, 0.8);
    float out[512];
    for (auto _ : state)
    {
        for (float &v : out)
            v = (float)string.tick();
        benchmark::DoNotOptimize(out[511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StkBowedNote);
#endif
