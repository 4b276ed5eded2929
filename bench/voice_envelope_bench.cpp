// Per-sample cost of the velocity envelope pm_vadsr2 in each loop mode, and of the segment
// envelope's block step alone.
#include "modular/message.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/dsp/SegmentEnvelope.h"
#include "modules/voice/PmVadsr2Module.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

namespace
{
// range(0): the loop choice ("Off", "AD", "ADR", "Once"). The gate toggles every 4096 samples
// and the times are short, so every segment runs.
void BM_PmVadsr2(benchmark::State &state)
{
    ModuleBench b(create_standard_module<PmVadsr2Module>("44100 512 env"));
    const float settings[][2] = {{1, 0.01f}, {2, 0.02f}, {3, 0.5f}, {5, 0.03f}, {15, 0}};
    for (const auto &s : settings)
        b.set((int)s[0], MESSAGE_VALUE, s[0] == 15 ? (float)state.range(0) : s[1]);
    std::fill(b.in[1].begin(), b.in[1].end(), 0.6f);
    long frames = 0;
    for (auto _ : state)
    {
        std::fill(b.in[0].begin(), b.in[0].end(), (frames / 4096) % 2 == 0 ? 1.0f : 0.0f);
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        frames += 512;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_PmVadsr2)->DenseRange(0, 3);

void BM_SegmentEnvelopeBlockStep(benchmark::State &state)
{
    SegmentEnvelope e;
    e.setSampleRate(44100.0f);
    e.addSegment(1.0f, 0.01f, 1, false);
    e.addSegment(0.5f, 0.05f, 1, true);
    e.addSegment(0.0f, 0.05f, 0, false);
    e.setLoop(0, 3);
    long frames = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(e.gateWithModulation(true, 0.1f, 0.1f, 512));
        frames += 512;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_SegmentEnvelopeBlockStep);
} // namespace
