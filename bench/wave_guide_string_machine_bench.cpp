// Per-sample cost of the string machine struck by its hammer, plucked by its plectrum and bowed,
// damper on, one note held for eight blocks then released and left to ring for eight more, beside
// STK's stiff plucked string and bowed string playing the same cycle when STK is installed.
#include "modules/wave_guide/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#ifdef QEL_HAVE_STK
#include <stk/Bowed.h>
#include <stk/StifKarp.h>
#endif

namespace
{
const int BLOCK = 512;
const int HELD_BLOCKS = 8, TAIL_BLOCKS = 8;
const double NOTE_HZ = 261.62; // the string machine's tone at pitch 0

// Exciter numbers of the exciter message (id 10).
enum
{
    BOW = 0,
    HAMMER = 1,
    PLECTRUM = 3
};

void run_string_machine(benchmark::State &state, int exciter)
{
    ModuleBench b(create_string_machine("44100 512 s"));
    if (b.m == nullptr)
    {
        state.SkipWithError("module not created");
        return;
    }
    b.set(10, MESSAGE_MIDI_INT, (float)exciter);
    b.set(44, MESSAGE_MIDI_INT, 1.0f); // damper on
    for (int i = 0; i < BLOCK; ++i)
        b.in[1][(size_t)i] = 1.0f; // velocity; pitch and key stay 0
    for (auto _ : state)
    {
        for (int k = 0; k < HELD_BLOCKS + TAIL_BLOCKS; ++k)
        {
            const float gate = k < HELD_BLOCKS ? 1.0f : 0.0f;
            for (int i = 0; i < BLOCK; ++i)
                b.in[0][(size_t)i] = gate;
            b.process(BLOCK);
            benchmark::DoNotOptimize(b.out[0][BLOCK - 1]);
        }
    }
    state.SetItemsProcessed(state.iterations() * BLOCK * (HELD_BLOCKS + TAIL_BLOCKS));
}
} // namespace

static void BM_StringMachineHammer(benchmark::State &state)
{
    run_string_machine(state, HAMMER);
}
BENCHMARK(BM_StringMachineHammer);

static void BM_StringMachinePlectrum(benchmark::State &state)
{
    run_string_machine(state, PLECTRUM);
}
BENCHMARK(BM_StringMachinePlectrum);

static void BM_StringMachineBow(benchmark::State &state)
{
    run_string_machine(state, BOW);
}
BENCHMARK(BM_StringMachineBow);

#ifdef QEL_HAVE_STK
template <typename Instrument>
void run_stk(benchmark::State &state, Instrument &instrument)
{
    for (auto _ : state)
    {
        stk::StkFloat y = 0.0;
        instrument.noteOn(NOTE_HZ, 0.8);
        for (int i = 0; i < BLOCK * HELD_BLOCKS; ++i)
            y += instrument.tick();
        instrument.noteOff(0.5);
        for (int i = 0; i < BLOCK * TAIL_BLOCKS; ++i)
            y += instrument.tick();
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * BLOCK * (HELD_BLOCKS + TAIL_BLOCKS));
}

static void BM_StkStifKarp(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::StifKarp string(20.0);
    run_stk(state, string);
}
BENCHMARK(BM_StkStifKarp);

static void BM_StkBowed(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::Bowed string(20.0);
    run_stk(state, string);
}
BENCHMARK(BM_StkBowed);
#endif
