// Per-sample cost of the MIDI-to-CV converter while nothing moves (the constant fast path) and
// while its vibrato runs (the per-sample path with the LFO and the envelope).
#include "modular/message.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/DirectMidiToCvBasicModule.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

namespace
{
// range(0): 0 the fast path, 1 a fixed vibrato depth of 0.05 octave at 5 Hz.
void BM_DirectMidiToCvBasic(benchmark::State &state)
{
    ModuleBench b(create_standard_module<DirectMidiToCvBasicModule>("44100 512 cv"));
    if (state.range(0) == 1)
    {
        b.set(DirectMidiToCvBasicModule::vibratoRateId, MESSAGE_VALUE, 5.0f);
        b.set(DirectMidiToCvBasicModule::vibratoAmountId, MESSAGE_VALUE, 0.05f);
        b.m->reset(b.m);
    }
    long frames = 0;
    for (auto _ : state)
    {
        b.process(512);
        benchmark::DoNotOptimize(b.out[1][511]);
        frames += 512;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_DirectMidiToCvBasic)->Arg(0)->Arg(1);
} // namespace
