// Per-sample cost of the soundboard as created and with full stereo width, beside the toolkit's
// JCRev reverberating the same signal into both channels; and the pick-up alone, in both models.
#include "modules/modal/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>
#if defined(QEL_HAVE_STK)
#include <stk/JCRev.h>
#endif

#include <math.h>

namespace
{
void run_effect(benchmark::State &state, t_module *m, int id, int value)
{
    ModuleBench b(m);
    if (b.m == nullptr)
    {
        state.SkipWithError("module not created");
        return;
    }
    if (id != 0)
        b.set(id, MESSAGE_MIDI_INT, (float)value);
    for (int i = 0; i < 512; ++i)
        b.in[0][(size_t)i] = 0.5f * sinf(0.05f * (float)i);
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        benchmark::DoNotOptimize(b.out.back()[511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

static void BM_Soundboard(benchmark::State &state)
{
    run_effect(state, create_soundboard("44100 512 sb"), 0, 0);
}
BENCHMARK(BM_Soundboard);

static void BM_SoundboardStereo(benchmark::State &state)
{
    run_effect(state, create_soundboard("44100 512 sb"), 9, 127);
}
BENCHMARK(BM_SoundboardStereo);

static void BM_PickUpFlux(benchmark::State &state)
{
    run_effect(state, create_pick_up("44100 512 0.5 1 1 1 pu"), 0, 0);
}
BENCHMARK(BM_PickUpFlux);

static void BM_PickUpVelocity(benchmark::State &state)
{
    run_effect(state, create_pick_up("44100 512 0.5 1 1 1 pu"), 20, 1);
}
BENCHMARK(BM_PickUpVelocity);

#if defined(QEL_HAVE_STK)
static void BM_StkJCRevBothChannels(benchmark::State &state)
{
    stk::Stk::setSampleRate(44100.0);
    stk::JCRev reverb(0.2);
    float in[512], left[512], right[512];
    for (int i = 0; i < 512; ++i)
        in[i] = 0.5f * sinf(0.05f * (float)i);
    for (auto _ : state)
    {
        for (int i = 0; i < 512; ++i)
        {
            left[i] = (float)reverb.tick(in[i]);
            right[i] = (float)reverb.lastOut(1);
        }
        benchmark::DoNotOptimize(left[511]);
        benchmark::DoNotOptimize(right[511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StkJCRevBothChannels);
#endif
