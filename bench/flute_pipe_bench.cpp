// Per-sample cost of the flue pipe model's excitation driving one organ pipe (2.45 m), of the
// organ and the flute holding one note, beside STK's flute when STK is installed. The one call of
// the process-wide generator that each sample's turbulence makes is timed alone by
// BM_Rand15PerSample (modal_exciters_bench.cpp), in the same program.
#include "modules/wave_guide/creators.h"
#include "tests/modules/wave_guide/flute_pipe_fixture.h"

#include <benchmark/benchmark.h>

#ifdef QEL_HAVE_STK
#include <stk/Flute.h>
#endif

static void BM_FlutePipeExcitation(benchmark::State &state)
{
    flute_fixture::OrganPipe pipe;
    if (!pipe.ok)
    {
        state.SkipWithError("pipe not built");
        return;
    }
    pipe.block(512, 1.0f, 1.0f); // past the attack
    for (auto _ : state)
    {
        const std::vector<float> out = pipe.block(512, 1.0f, 1.0f);
        benchmark::DoNotOptimize(out.back());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_FlutePipeExcitation);

// Gate and pressure 1 and a constant pitch: one note held from the first block on.
static void run_held_note(benchmark::State &state, t_module *m, float pitch)
{
    ModuleBench b(m);
    if (b.m == nullptr)
    {
        state.SkipWithError("module not created");
        return;
    }
    for (int i = 0; i < 512; ++i)
    {
        b.in[0][(size_t)i] = 1.0f;
        b.in[1][(size_t)i] = 1.0f;
        b.in[2][(size_t)i] = pitch;
    }
    b.process(512);
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

static void BM_OrganHeldNote(benchmark::State &state)
{
    run_held_note(state, create_organ("44100 512 o"), 0.0f);
}
BENCHMARK(BM_OrganHeldNote);

static void BM_FluteResonatorHeldNote(benchmark::State &state)
{
    run_held_note(state, create_flute_resonator("44100 512 f"), 0.0f);
}
BENCHMARK(BM_FluteResonatorHeldNote);

#ifdef QEL_HAVE_STK
static void BM_StkFlute(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::Flute flute(20.0);
    flute.noteOn(220.0, 0.8);
    for (auto _ : state)
    {
        stk::StkFloat y = 0.0;
        for (int i = 0; i < 512; ++i)
            y += flute.tick();
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StkFlute);
#endif
