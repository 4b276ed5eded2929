// Per-sample cost of the tempo-synchronised effects: the chorus in each of its three modes on its
// internal clock, and the sync ping-pong delay, synced to a clock and gliding between lengths.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/effects/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>

namespace
{
void fill_audio(ModuleBench &b, int first, int second)
{
    for (int i = 0; i < 512; ++i)
    {
        b.in[(size_t)first][(size_t)i] = sinf(0.031f * (float)i);
        b.in[(size_t)second][(size_t)i] = cosf(0.017f * (float)i);
    }
}
} // namespace

// range(0): mode. Full mix, depth and feedback, with the LFO running on the internal clock.
static void BM_PmSyncChorus(benchmark::State &state)
{
    ModuleBench chorus(create_pm_sync_chorus("44100 512 ch"));
    chorus.set(19, MESSAGE_MIDI_INT, (float)state.range(0));
    chorus.set(4, MESSAGE_MIDI_INT, 0.0f); // steps Off: the internal clock
    chorus.set(17, MESSAGE_MIDI_INT, 64.0f);
    chorus.set(20, MESSAGE_MIDI_INT, 100.0f);
    chorus.set(21, MESSAGE_MIDI_INT, 100.0f);
    fill_audio(chorus, 1, 2);
    for (auto _ : state)
    {
        chorus.process(512);
        benchmark::DoNotOptimize(chorus.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PmSyncChorus)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2);

// A clock whose rate alternates, so measured lengths keep gliding (the interpolated reads).
static void BM_SyncPingPongDelay(benchmark::State &state)
{
    ModuleBench delay(create_sync_ping_pong_delay("44100 512 pp"));
    fill_audio(delay, 1, 2);
    int64_t clock = 0;
    for (auto _ : state)
    {
        const int period = (clock / 44100) % 2 == 0 ? 92 : 46;
        for (int i = 0; i < 512; ++i)
            delay.in[0][(size_t)i] = (clock + i) % period == 0 ? 1.0f : 0.0f;
        delay.process(512);
        clock += 512;
        benchmark::DoNotOptimize(delay.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_SyncPingPongDelay);
