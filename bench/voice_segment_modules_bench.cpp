// Per-sample cost of the segment-envelope voice modules: harvane_noise_source with its low-pass
// and high-pass pair under frequency modulation, opv2_filter_env and mallet_pitch_modulator.
#include "modular/message.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/HarvaneNoiseSource.h"
#include "modules/voice/MalletPitchModulator.h"
#include "modules/voice/OxlinParvekCadet2FilterEnv.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Input 1 is a gate toggling every 4096 samples; the others ramp through -1 to 1.
template <typename T>
void runModule(benchmark::State &state, const std::vector<std::pair<int, float>> &settings)
{
    ModuleBench b(create_standard_module<T>("48000 512 dut"));
    for (const auto &[id, value] : settings)
        b.set(id, MESSAGE_VALUE, value);
    // Starting at k = 1 keeps input 1 out, since the timed loop writes the gate there. The ramps
    // are filled once and replayed in each block, from -1 up to about 0.996.
    for (size_t k = 1; k < b.in.size(); ++k)
        for (int i = 0; i < 512; ++i)
            b.in[k][(size_t)i] = (float)i / 256.0f - 1.0f;
    long frames = 0;
    for (auto _ : state)
    {
        // The gate is constant within a block, because 4096 is a whole multiple of 512: eight
        // blocks at 1, then eight at 0. A block size that does not divide 4096 would shift the
        // edges to the next block start.
        std::fill(b.in[0].begin(), b.in[0].end(), (frames / 4096) % 2 == 0 ? 1.0f : 0.0f);
        b.process(512);
        // Handing over the last output sample keeps the compiler from treating the rendered block
        // as unused.
        benchmark::DoNotOptimize(b.out[0][511]);
        frames += 512;
    }
    // Items are sample frames, not samples times outputs, so the reported rate does not depend on
    // how many outputs a module has.
    state.SetItemsProcessed(frames);
}

void BM_HarvaneNoiseSourceBandModulated(benchmark::State &state)
{
    runModule<HarvaneNoiseSource>(state, {{4, 3.0f}, {7, 2.0f}, {12, 0.5f}, {2, 0.5f}});
}
BENCHMARK(BM_HarvaneNoiseSourceBandModulated);

void BM_Opv2FilterEnv(benchmark::State &state)
{
    runModule<OxlinParvekCadet2FilterEnv>(state, {{1, 0.05f}, {2, 0.02f}, {3, 1.0f}, {4, 1.0f}});
}
BENCHMARK(BM_Opv2FilterEnv);

void BM_MalletPitchModulator(benchmark::State &state)
{
    runModule<MalletPitchModulator>(
        state, {{3, 0.5f}, {4, 1.0f}, {5, 0.05f}, {6, 0.5f}, {10, -1.0f}, {11, 0.03f}});
}
BENCHMARK(BM_MalletPitchModulator);
} // namespace
