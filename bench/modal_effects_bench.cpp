// Per-sample cost of the soundboard as created and with full stereo width, beside the toolkit's
// JCRev reverberating the same signal into both channels; and the pick-up alone, in both models.
#include "bench/modal_bench_runs.h"
#include "modules/modal/creators.h"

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

// The soundboard as created and at full stereo width (message 9 at 127); the pick-up in its flux
// and velocity models (message 20).
struct EffectCase
{
    const char *name;
    t_module *(*create)(const char *);
    const char *text;
    int id, value;
};

const EffectCase effect_cases[] = {
    {"BM_Soundboard", create_soundboard, "44100 512 sb", 0, 0},
    {"BM_SoundboardStereo", create_soundboard, "44100 512 sb", 9, 127},
    {"BM_PickUpFlux", create_pick_up, "44100 512 0.5 1 1 1 pu", 0, 0},
    {"BM_PickUpVelocity", create_pick_up, "44100 512 0.5 1 1 1 pu", 20, 1},
};

const bool effect_cases_registered =
    register_cases(effect_cases, [](benchmark::State &state, const EffectCase &c)
                   { run_effect(state, c.create(c.text), c.id, c.value); });
} // namespace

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
