// The brass model's costs: creating one module (tables, filters and the bore of 128 notes)
// beside constructing STK's Brass when STK is installed, a bore recomputation, a tuning run,
// and one played note beside STK's Brass.
#include "modular/module.h"
#include "modules/wave_guide/brass_record.h"
#include "modules/wave_guide/creators.h"
#include "tests/modules/control/control_bench.h"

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

// Per sample: one note at 220 Hz and 48 kHz, held for 1.5 s and released for 0.5 s.
static void BM_BrassHeldAndReleasedNote(benchmark::State &state)
{
    ModuleBench b(create_brass("48000 512 b"));
    if (b.m == nullptr)
    {
        state.SkipWithError("module not created");
        return;
    }
    b.set(53, MESSAGE_VALUE, 0.0f);
    b.set(2, MESSAGE_VALUE, 1.0f); // tune the bore by the lips' phase
    b.input(1, std::vector<float>(512, -0.25f));
    b.input(2, std::vector<float>(512, 0.8f));
    const int held = 48000 * 3 / 2 / 512, released = 48000 / 2 / 512;
    for (auto _ : state)
    {
        b.input(3, std::vector<float>(512, 1.0f));
        for (int i = 0; i < held; ++i)
            b.process(512);
        b.input(3, std::vector<float>(512, 0.0f));
        for (int i = 0; i < released; ++i)
            b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * (held + released) * 512);
}
BENCHMARK(BM_BrassHeldAndReleasedNote)->Unit(benchmark::kMillisecond);

#ifdef QEL_HAVE_STK
static void BM_StkBrassHeldAndReleasedNote(benchmark::State &state)
{
    stk::Stk::setSampleRate(48000.0);
    stk::Brass brass(20.0);
    const int held = 48000 * 3 / 2 / 512 * 512, released = 48000 / 2 / 512 * 512;
    for (auto _ : state)
    {
        brass.noteOn(220.0, 0.8);
        brass.controlChange(2, 120.0); // the lip tension at which it sustains at 220 Hz
        stk::StkFloat y = 0.0;
        for (int i = 0; i < held; ++i)
            y += brass.tick();
        brass.noteOff(0.5);
        for (int i = 0; i < released; ++i)
            y += brass.tick();
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * (held + released));
}
BENCHMARK(BM_StkBrassHeldAndReleasedNote)->Unit(benchmark::kMillisecond);
#endif
