// Per-sample cost of the voice modulators: pm_sync_lfo for each wave type, running free or on a
// pulse clock, and the gated vibrato pm_voltage_vibrato with its automatic and wheel shares.
#include "modular/message.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
// Renders blocks of 512 with input `gatePort` high for 8192 samples, then low for as long.
void runGated(benchmark::State &state, ModuleBench &b, int gatePort)
{
    std::vector<float> &gate = b.in[(size_t)gatePort - 1];
    long frames = 0;
    for (auto _ : state)
    {
        std::fill(gate.begin(), gate.end(), (frames / 8192) % 2 == 0 ? 1.0f : 0.0f);
        b.process(512);
        benchmark::DoNotOptimize(b.out[0][511]);
        frames += 512;
    }
    state.SetItemsProcessed(frames);
}

// range(0): wave type, range(1): 1 for the clock on input 1 (a pulse every 10 samples), 0 for
// free running. The gate rises every 8192 samples, restarting the cycle, the delay and the fade;
// inputs 3 and 4 move the amplitude and the rate.
void BM_PmSyncLfo(benchmark::State &state)
{
    ModuleBench b(create_pm_sync_lfo("44100 512 lfo"));
    const bool clocked = state.range(1) != 0;
    b.set(5, MESSAGE_MIDI_INT, clocked ? 23.0f : 0.0f); // half a beat, or free at the tempo
    b.set(6, MESSAGE_MIDI_INT, (float)state.range(0));
    b.set(16, MESSAGE_MIDI_INT, 1.0f);  // restart on the gate
    b.set(14, MESSAGE_VALUE, 0.05f);    // delay
    b.set(15, MESSAGE_VALUE, 0.1f);     // fade
    b.set(18, MESSAGE_MIDI_INT, 40.0f); // rate_mod
    b.set(20, MESSAGE_MIDI_INT, 40.0f); // amp_mod
    for (size_t i = 0; i < 512; ++i)
    {
        b.in[0][i] = clocked && i % 10 == 0 ? 1.0f : 0.0f;
        b.in[2][i] = 0.25f;
        b.in[3][i] = 0.1f;
    }
    runGated(state, b, 2);
}
BENCHMARK(BM_PmSyncLfo)->ArgNames({"wave", "clock"})->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

// The gate rises every 8192 samples: delay, fade and the drawn rate factor each time.
void BM_PmVoltageVibrato(benchmark::State &state)
{
    ModuleBench b(create_pm_voltage_vibrato("44100 512 1 vib"));
    b.set(2, MESSAGE_VALUE, 0.1f);  // error
    b.set(3, MESSAGE_VALUE, 0.1f);  // delay
    b.set(4, MESSAGE_VALUE, 0.2f);  // fade
    b.set(5, MESSAGE_VALUE, 5.0f);  // rate
    b.set(7, MESSAGE_VALUE, 0.05f); // amount
    std::fill(b.in[1].begin(), b.in[1].end(), 0.25f);
    runGated(state, b, 1);
}
BENCHMARK(BM_PmVoltageVibrato);
} // namespace
