// Per-sample cost of the crossfader while its gains glide, the smooth selector during a switch
// and the impulse delay with three echoes, in blocks of 512 frames at 44.1 kHz.
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/ImpulseDelay.h"
#include "modules/effects/SmoothStereoSelector.h"
#include "modules/effects/StereoMixWithGain.h"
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
} // namespace

// Every block moves "Mix" again, so the two gains never rest.
static void BM_StereoMixWithGainGliding(benchmark::State &state)
{
    ModuleBench t(create_standard_module<StereoMixWithGain>("44100 512 mg"));
    t.set(StereoMixWithGain::middleDbCompensationId, MESSAGE_VALUE, 3.0f);
    fill(t);
    float mix = 0.5f;
    for (auto _ : state)
    {
        t.set(StereoMixWithGain::mixId, MESSAGE_VALUE, mix);
        mix = -mix;
        t.process(512);
        benchmark::DoNotOptimize(t.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_StereoMixWithGainGliding);

// Every block switches to the next pair, so two pairs are always fading.
static void BM_SmoothStereoSelectorSwitching(benchmark::State &state)
{
    ModuleBench t(create_standard_module<SmoothStereoSelector>("44100 512 ss"));
    fill(t);
    int pair = 0;
    for (auto _ : state)
    {
        pair = (pair + 1) % SmoothStereoSelector::pairCount;
        t.set(SmoothStereoSelector::selectorId, MESSAGE_VALUE, (float)pair);
        t.process(512);
        benchmark::DoNotOptimize(t.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_SmoothStereoSelectorSwitching);

static void BM_ImpulseDelayThreeEchoes(benchmark::State &state)
{
    ModuleBench t(create_standard_module<ImpulseDelay>("44100 512 id"));
    t.set(ImpulseDelay::countId, MESSAGE_VALUE, 3.0f);
    t.set(ImpulseDelay::delayId, MESSAGE_VALUE, 0.1f);
    fill(t);
    for (auto _ : state)
    {
        t.process(512);
        benchmark::DoNotOptimize(t.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ImpulseDelayThreeEchoes);
