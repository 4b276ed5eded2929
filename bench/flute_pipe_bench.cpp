// Per-sample cost of the flue pipe model's excitation driving one organ pipe (2.45 m), beside
// STK's flute when STK is installed.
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
