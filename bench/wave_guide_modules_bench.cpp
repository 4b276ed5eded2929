// Per-sample cost of the tube (1 m), tube4, the tube reverb and the spring reverb, beside STK's
// cylindrical-bore clarinet and its JCRev reverb when STK is installed.
#include "modules/wave_guide/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>

#ifdef QEL_HAVE_STK
#include <stk/Clarinet.h>
#include <stk/JCRev.h>
#endif

namespace
{
// Times blocks of 512 samples through a module or an STK instrument. Each module benchmark creates
// its module from a text and passes it to run_module, which reports a null module as a skipped
// benchmark and otherwise replays one prepared input block. The STK benchmarks have their own
// loops, but count 512 items per iteration too, so the rates can be compared.
void run_module(benchmark::State &state, t_module *m, int damping_message)
{
    ModuleBench b(m);
    if (b.m == nullptr)
    {
        state.SkipWithError("module not created");
        return;
    }
    if (damping_message)
        b.set(1, MESSAGE_MIDI_INT, 100.0f);
    // The same block is replayed in each iteration. It spans 0.05 * 512 = 25.6 radians, a little
    // over four periods, so the sine's phase jumps where blocks meet.
    for (int i = 0; i < 512; ++i)
        b.in[0][(size_t)i] = 0.5f * sinf(0.05f * (float)i);
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

static void BM_Tube(benchmark::State &state)
{
    run_module(state, create_tube("44100 512 0.01 1 1 t"), 1);
}
BENCHMARK(BM_Tube);

static void BM_Tube4(benchmark::State &state)
{
    run_module(state, create_tube4("44100 512 0.01 0.5 0.01 0.5 0.01 0.5 0.01 0.5 1 t4"), 1);
}
BENCHMARK(BM_Tube4);

static void BM_TubeReverb(benchmark::State &state)
{
    run_module(state, create_reverb("44100 512 0.01 3 0.01 5 0.01 7 rev"), 1);
}
BENCHMARK(BM_TubeReverb);

static void BM_SpringReverb(benchmark::State &state)
{
    run_module(state, create_spring_reverb("44100 512 sp"), 0);
}
BENCHMARK(BM_SpringReverb);

#ifdef QEL_HAVE_STK
static void BM_StkClarinet(benchmark::State &state)
{
    // STK objects take the global sample rate into account when constructed, so it is set first.
    stk::Stk::setSampleRate(44100.0);
    stk::Clarinet clarinet(20.0);
    // The note starts once, outside the loop, and is never released, so the iterations measure a
    // held note.
    clarinet.noteOn(220.0, 0.8);
    for (auto _ : state)
    {
        stk::StkFloat y = 0.0;
        for (int i = 0; i < 512; ++i)
            y += clarinet.tick();
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StkClarinet);

static void BM_StkJCRev(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::JCRev reverb(1.0);
    for (auto _ : state)
    {
        stk::StkFloat y = 0.0;
        // The index restarts at 0 per block, giving the same waveform as run_module, but here the
        // sine is computed inside the timed loop.
        for (int i = 0; i < 512; ++i)
            y += reverb.tick(0.5 * sin(0.05 * i));
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StkJCRev);
#endif
