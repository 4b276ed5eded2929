// Per-sample cost of the class-based guitar effects on a guitar-like signal: the amplifier on
// each channel, the cabinets and the spring reverb half wet.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/guitar/GuitarAmplifierKp5Module.h"
#include "modules/guitar/GuitarAmplifierModule.h"
#include "modules/guitar/GuitarCabinet2Module.h"
#include "modules/guitar/GuitarCabinetModule.h"
#include "modules/guitar/GuitarSpringReverbModule.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>

namespace
{
// Expects the module's parameters to be set already. The input is filled once, outside the timed
// loop, so only processing is measured, and nothing resets the module between iterations.
void run_blocks(benchmark::State &state, ModuleBench &b)
{
    // The sum of the two sines stays within ±0.4. At 44.1 kHz they lie near 218 Hz and 1193 Hz.
    // The block holds about 2.5 periods of the first, so replaying it makes the wave jump at each
    // block boundary.
    for (int i = 0; i < 512; ++i)
        b.in[0][(size_t)i] = 0.3f * sinf(0.031f * (float)i) + 0.1f * sinf(0.17f * (float)i);
    for (auto _ : state)
    {
        b.process(512);
        // Reading the last output sample keeps the compiler from discarding the work as unused.
        benchmark::DoNotOptimize(b.out[0][511]);
    }
    // Items are samples, so the reported rate is samples per second and its inverse the cost of
    // one sample.
    state.SetItemsProcessed(state.iterations() * 512);
}
} // namespace

// range(0): the channel (0 or 1).
static void BM_GuitarAmplifier(benchmark::State &state)
{
    ModuleBench b(create_standard_module<GuitarAmplifierModule>("44100 512 amplifier"));
    b.set(GuitarAmplifierModule::channelId, MESSAGE_VALUE, (float)state.range(0));
    run_blocks(state, b);
}
// Each Arg registers a separate run, reported as channel:0 and channel:1.
BENCHMARK(BM_GuitarAmplifier)->ArgName("channel")->Arg(0)->Arg(1);

// range(0): the voicing (0 "Normal", 1 "Bright", 2 "Hot").
static void BM_GuitarAmplifierKp5(benchmark::State &state)
{
    ModuleBench b(create_standard_module<GuitarAmplifierKp5Module>("44100 512 amplifier"));
    b.set(GuitarAmplifierKp5Module::channelId, MESSAGE_VALUE, (float)state.range(0));
    run_blocks(state, b);
}
BENCHMARK(BM_GuitarAmplifierKp5)->ArgName("voicing")->Arg(0)->Arg(1)->Arg(2);

// range(0): 1 with AirMix at 0.5, so the reflections are mixed in.
static void BM_GuitarCabinet(benchmark::State &state)
{
    ModuleBench b(create_standard_module<GuitarCabinetModule>("44100 512 cabinet"));
    // With 0 the mix is set explicitly to 0.0f, so both runs send the same message and differ only
    // in its value.
    b.set(GuitarCabinetModule::airMixId, MESSAGE_VALUE, state.range(0) == 1 ? 0.5f : 0.0f);
    run_blocks(state, b);
}
BENCHMARK(BM_GuitarCabinet)->ArgName("air")->Arg(0)->Arg(1);

static void BM_GuitarCabinet2(benchmark::State &state)
{
    // No parameter is set here, so the cabinet runs as created.
    ModuleBench b(create_standard_module<GuitarCabinet2Module>("44100 512 cabinet"));
    run_blocks(state, b);
}
BENCHMARK(BM_GuitarCabinet2);

static void BM_GuitarSpringReverb(benchmark::State &state)
{
    ModuleBench b(create_standard_module<GuitarSpringReverbModule>("44100 512 spring"));
    b.set(GuitarSpringReverbModule::mixId, MESSAGE_VALUE, 0.25f);
    run_blocks(state, b);
}
BENCHMARK(BM_GuitarSpringReverb);
