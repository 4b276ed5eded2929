// Per-sample cost of the metering mixer (its controls gliding and settled), the panning stereo
// mixer and the level meter, in blocks of 512 frames at 44.1 kHz.
#include "modular/type_repository_interfaces.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/DoubleStereoMixer.h"
#include "modules/effects/LevelModule.h"
#include "modules/effects/StereoMixerWithGain2.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>

namespace
{
void fill(ModuleBench &t)
{
    for (size_t k = 0; k < t.in.size(); ++k)
        for (int i = 0; i < 512; ++i)
            t.in[k][(size_t)i] = 0.5f * sinf(0.031f * (float)(i + 7 * (int)k));
}

// Blocks of 512; with `gliding` every block retargets a control, so the ramps never rest.
void run(benchmark::State &state, module_creator create, int id, bool gliding)
{
    ModuleBench t(create("44100 512 dut"));
    fill(t);
    float target = 0.5f;
    for (auto _ : state)
    {
        if (gliding)
        {
            t.set(id, MESSAGE_VALUE, target);
            target = 1.5f - target;
        }
        t.process(512);
        benchmark::DoNotOptimize(t.m->num_outputs > 0 ? t.out[0][511] : 0.0f);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

static void BM_DoubleStereoMixer(benchmark::State &state)
{
    run(state, create_standard_module<DoubleStereoMixer>, DoubleStereoMixer::pan1Id,
        state.range(0) != 0);
}
BENCHMARK(BM_DoubleStereoMixer)->ArgName("gliding")->Arg(0)->Arg(1);

static void BM_StereoMixerWithGain2(benchmark::State &state)
{
    run(state, create_standard_module<StereoMixerWithGain2>, StereoMixerWithGain2::pan1Id,
        state.range(0) != 0);
}
BENCHMARK(BM_StereoMixerWithGain2)->ArgName("gliding")->Arg(0)->Arg(1);

static void BM_LevelRms(benchmark::State &state)
{
    run(state, create_standard_module<LevelModule>, 0, false);
}
BENCHMARK(BM_LevelRms);
