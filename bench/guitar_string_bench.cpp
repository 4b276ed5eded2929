// Per-sample cost of one 220 Hz pluck rung out over 2 s at 44.1 kHz, in blocks of 512: the
// three strings beside STK's one-string guitar, its plucked string and its mandolin when STK
// is installed.
#include "modules/guitar/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#ifdef QEL_HAVE_STK
#include <stk/Guitar.h>
#include <stk/Mandolin.h>
#include <stk/Plucked.h>
#endif

namespace
{
const int RATE = 44100;
const int BLOCKS = 2 * RATE / 512; // 2 s

// Seconds per sample (shown in ns) beside the time per 2 s pluck.
void count_samples(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * BLOCKS * 512);
    state.counters["per_sample"] =
        benchmark::Counter((double)state.iterations() * BLOCKS * 512,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The string set up afresh, fretted at 220 Hz (offset -5, input 5 at -0.25), the finger
// pressing, velocity 0.5, then plucked at the first sample and rung out.
void run_pluck(benchmark::State &state, t_module *m)
{
    ModuleBench b(m);
    if (b.m == nullptr)
    {
        state.SkipWithError("module not created");
        return;
    }
    b.set(39, MESSAGE_VALUE, 1.0f); // plectrum_type 1
    for (auto _ : state)
    {
        state.PauseTiming();
        b.m->reset(b.m);
        for (auto &port : b.in)
            std::fill(port.begin(), port.end(), 0.0f);
        std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
        std::fill(b.in[1].begin(), b.in[1].end(), 1.0f);
        std::fill(b.in[4].begin(), b.in[4].end(), -0.25f);
        std::fill(b.in[6].begin(), b.in[6].end(), 0.5f);
        state.ResumeTiming();
        for (int block = 0; block < BLOCKS; ++block)
        {
            b.in[2][0] = block == 0 ? 1.0f : 0.0f;
            b.process(512);
            benchmark::DoNotOptimize(b.out[0][511]);
        }
    }
    count_samples(state);
}
} // namespace

static void BM_GuitarStringPluck(benchmark::State &state)
{
    run_pluck(state, create_guitar_string("44100 1024 -5 gs"));
}
BENCHMARK(BM_GuitarStringPluck)->Unit(benchmark::kMillisecond);

static void BM_GuitarStringHt3Pluck(benchmark::State &state)
{
    run_pluck(state, create_guitar_string_ht3("44100 1024 -5 gs"));
}
BENCHMARK(BM_GuitarStringHt3Pluck)->Unit(benchmark::kMillisecond);

static void BM_ElectricGuitarStringPluck(benchmark::State &state)
{
    run_pluck(state, create_electric_guitar_string("44100 1024 -5 gs"));
}
BENCHMARK(BM_ElectricGuitarStringPluck)->Unit(benchmark::kMillisecond);

#ifdef QEL_HAVE_STK
namespace
{
template <typename Instrument>
void run_stk(benchmark::State &state, Instrument &instrument)
{
    for (auto _ : state)
    {
        instrument.noteOn(220.0, 0.8);
        stk::StkFloat y = 0.0;
        for (int i = 0; i < BLOCKS * 512; ++i)
            y += instrument.tick();
        benchmark::DoNotOptimize(y);
    }
    count_samples(state);
}
} // namespace

static void BM_StkGuitarOneString(benchmark::State &state)
{
    stk::Stk::setSampleRate(RATE);
    stk::Stk::setRawwavePath("/usr/share/stk/rawwaves/");
    stk::Guitar guitar(1);
    run_stk(state, guitar);
}
BENCHMARK(BM_StkGuitarOneString)->Unit(benchmark::kMillisecond);

static void BM_StkPlucked(benchmark::State &state)
{
    stk::Stk::setSampleRate(RATE);
    stk::Plucked plucked(20.0);
    run_stk(state, plucked);
}
BENCHMARK(BM_StkPlucked)->Unit(benchmark::kMillisecond);

static void BM_StkMandolin(benchmark::State &state)
{
    stk::Stk::setSampleRate(RATE);
    stk::Stk::setRawwavePath("/usr/share/stk/rawwaves/");
    stk::Mandolin mandolin(20.0);
    run_stk(state, mandolin);
}
BENCHMARK(BM_StkMandolin)->Unit(benchmark::kMillisecond);
#endif
