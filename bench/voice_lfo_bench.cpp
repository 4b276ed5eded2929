// Per-sample cost of the class-based LFOs: direct_sync_lfo, qm3_voltage_vibrato, vd_stereo_lfo
// and harvane_custom_lfo, each with its inputs moving.
#include "modular/message.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/DirectSyncLFO.h"
#include "modules/voice/HarvaneCustomLfoModule.h"
#include "modules/voice/VdStereoLfoModule.h"
#include "modules/voice/VoltageVibrato.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// Every input carries a slow square (a gate every 4096 samples) except the ones `ramps` names,
// which ramp through -1 to 1 as modulation does.
template <typename T>
void runLfo(benchmark::State &state, const std::vector<std::pair<int, float>> &settings,
            const std::vector<int> &ramps)
{
    ModuleBench b(create_standard_module<T>("48000 512 lfo"));
    for (const auto &[id, value] : settings)
        b.set(id, MESSAGE_VALUE, value);
    // The numbers in ramps count inputs from 1, hence k - 1. Each ramp runs from -1 at i = 0 to
    // 511 / 256 - 1, about 0.996. It is written once, before the timed loop, and the loop leaves
    // it alone, so the fall back to -1 comes at each block start.
    for (int k : ramps)
        for (int i = 0; i < 512; ++i)
            b.in[(size_t)k - 1][(size_t)i] = (float)i / 256.0f - 1.0f;
    long frames = 0;
    for (auto _ : state)
    {
        // The square depends on frames, so it is refilled for each block. As 4096 is eight blocks
        // of 512, the level changes only at a block start: frames 0 to 4095 give 1, 4096 to 8191
        // give 0. The refill is timed along with the module.
        for (size_t k = 0; k < b.in.size(); ++k)
            if (std::find(ramps.begin(), ramps.end(), (int)k + 1) == ramps.end())
                std::fill(b.in[k].begin(), b.in[k].end(), (frames / 4096) % 2 == 0 ? 1.0f : 0.0f);
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        frames += 512;
    }
    state.SetItemsProcessed(frames);
}

void BM_DirectSyncLfo(benchmark::State &state)
{
    // With no ramps named, the square goes to all the inputs.
    runLfo<DirectSyncLFO>(state, {{3, 4.0f}, {7, 1.0f}, {6, 300.0f}}, {});
}
BENCHMARK(BM_DirectSyncLfo);

void BM_VoltageVibrato(benchmark::State &state)
{
    runLfo<VoltageVibrato>(state, {{1, 0.02f}, {2, 0.05f}, {3, 6.0f}, {4, 0.1f}, {5, 0.05f}}, {2});
}
BENCHMARK(BM_VoltageVibrato);

void BM_VdStereoLfo(benchmark::State &state)
{
    runLfo<VdStereoLfoModule>(state, {{1, 6.0f}, {2, 5.0f}, {6, 0.0f}}, {});
}
BENCHMARK(BM_VdStereoLfo);

void BM_HarvaneCustomLfo(benchmark::State &state)
{
    // Inputs 2 and 3 ramp, which leaves input 1 with the square.
    runLfo<HarvaneCustomLfoModule>(state, {{1, 2.0f}, {2, 4.0f}}, {2, 3});
}
BENCHMARK(BM_HarvaneCustomLfo);
} // namespace
