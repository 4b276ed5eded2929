// Per-sample cost of the filter types and the tone wheel: the four-pole low-pass with moving
// modulation inputs, the two-section band-pass, the comb with a modulated delay and the tone
// wheel through its contact cycle.
#include "modular/message.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>

namespace
{
void fill_signal(ModuleBench &b)
{
    for (int i = 0; i < 512; ++i)
        b.in[0][(size_t)i] = sinf(0.05f * (float)i);
}

void run(benchmark::State &state, ModuleBench &b, int output)
{
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[(size_t)output][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

static void BM_Vlowpass4Modulated(benchmark::State &state)
{
    ModuleBench f(create_vlowpass4("44100 512 1000 20 f"));
    f.set(3, MESSAGE_MIDI_INT, 64.0f);
    f.set(4, MESSAGE_MIDI_INT, 40.0f);
    fill_signal(f);
    for (int i = 0; i < 512; ++i)
    {
        f.in[1][(size_t)i] = sinf(0.01f * (float)i);
        f.in[2][(size_t)i] = (float)(i % 128) / 64.0f - 1.0f;
    }
    run(state, f, 0);
}
BENCHMARK(BM_Vlowpass4Modulated);

static void BM_Bandpass2(benchmark::State &state)
{
    ModuleBench f(create_bandpass2("44100 512 1000 20 f"));
    f.set(1, MESSAGE_MIDI_INT, 90.0f); // a glide keeps the updates working
    fill_signal(f);
    run(state, f, 0);
}
BENCHMARK(BM_Bandpass2);

static void BM_CombModulated(benchmark::State &state)
{
    ModuleBench f(create_comb("44100 512 c"));
    f.set(5, MESSAGE_MIDI_INT, 32.0f);
    f.set(7, MESSAGE_MIDI_INT, 110.0f);
    fill_signal(f);
    for (int i = 0; i < 512; ++i)
        f.in[1][(size_t)i] = sinf(0.003f * (float)i);
    run(state, f, 0);
}
BENCHMARK(BM_CombModulated);

// A gate of 3,000 samples in every 8,192: contact delays, attacks, tone and releases all run.
static void BM_ToneWheel(benchmark::State &state)
{
    ModuleBench w(create_tone_wheel("44100 512 tw"));
    w.set(4, MESSAGE_MIDI_INT, 3.0f);
    int64_t clock = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 512; ++i)
            w.in[0][(size_t)i] = ((clock + i) & 8191) < 3000 ? 1.0f : 0.0f;
        w.process(512);
        clock += 512;
        benchmark::DoNotOptimize(w.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ToneWheel);
