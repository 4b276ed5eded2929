// The brass model's costs: creating one module (tables, filters and the bore of 128 notes)
// beside constructing STK's Brass when STK is installed, a bore recomputation and a tuning run.
#include "modular/module.h"
#include "modules/wave_guide/brass_record.h"
#include "modules/wave_guide/creators.h"

#include <benchmark/benchmark.h>

#ifdef QEL_HAVE_STK
#include <stk/Brass.h>
#include <stk/Stk.h>
#endif

static void BM_BrassCreate(benchmark::State &state)
{
    for (auto _ : state)
    {
        t_module *m = create_brass("44100 512 b");
        if (m == nullptr)
        {
            state.SkipWithError("module not created");
            return;
        }
        benchmark::DoNotOptimize(m);
        module_free(m);
    }
}
BENCHMARK(BM_BrassCreate)->Unit(benchmark::kMicrosecond);

#ifdef QEL_HAVE_STK
static void BM_StkBrassConstruct(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    for (auto _ : state)
    {
        stk::Brass *b = new stk::Brass(8.0);
        benchmark::DoNotOptimize(b);
        delete b;
    }
}
BENCHMARK(BM_StkBrassConstruct)->Unit(benchmark::kMicrosecond);
#endif

// The cost of a parameter change that redesigns the bore of all 128 notes.
static void BM_BrassBoreRecomputation(benchmark::State &state)
{
    t_module *m = create_brass("44100 512 b");
    for (auto _ : state)
    {
        brass_compute_impedance((t_brass *)m);
        benchmark::DoNotOptimize(((t_brass *)m)->bore_delay[60]);
    }
    module_free(m);
}
BENCHMARK(BM_BrassBoreRecomputation)->Unit(benchmark::kMicrosecond);

// One tuning run by the phase condition over the notes below the lip frequency.
static void BM_BrassTuningRun(benchmark::State &state)
{
    t_module *m = create_brass("44100 512 b");
    for (auto _ : state)
    {
        brass_tune_instrument((t_brass *)m);
        benchmark::DoNotOptimize(((t_brass *)m)->tube_D[60]);
    }
    module_free(m);
}
BENCHMARK(BM_BrassTuningRun)->Unit(benchmark::kMillisecond);
