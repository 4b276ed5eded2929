// Per-sample cost of the synthesis modules: the voice oscillator's kernels, each with and without
// its offset filter; the voice envelope (each curve) and amplifier; the voice filter in its main
// settings, the switchable noise source, the table sine oscillator, the catalogue oscillator (each
// waveform) and its two LFOs (each waveform), and the ramped biquad's tick.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/dsp/RampedBiquad.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

namespace
{

struct Kernel
{
    const char *name;
    int wave;
    int sync;
    int sub; // MIDI value of the sub amount (id 17)
};

const Kernel kernels[] = {{"sine", 0, 0, 0},  {"sine_sub", 0, 0, 100}, {"saw", 1, 0, 0},
                          {"pulse", 2, 0, 0}, {"sync_pulse", 2, 1, 0}, {"sync_saw", 1, 1, 0},
                          {"noise", 3, 0, 0}};

void send(t_module *m, int id, int value)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = id;
    message.value.i = value;
    m->set_parameter(m, &message);
}

// range(0): kernel, range(1): 1 with the offset filter. A key input with some movement keeps
// the control updates doing real work.
void BM_PmVcoKernel(benchmark::State &state)
{
    const Kernel &k = kernels[state.range(0)];
    t_module *m = (state.range(1) != 0 ? create_pm_vco_dc_fix : create_pm_vco)("44100 512 osc");
    std::vector<std::vector<float>> ports(6, std::vector<float>(512, 0.0f));
    for (int i = 0; i < 512; ++i)
        ports[1][(size_t)i] = 0.001f * (float)(i % 64);
    m->signals = (float **)calloc(13, sizeof(float *));
    for (int p = 0; p < 6; ++p)
        m->signals[2 * p] = ports[(size_t)p].data();
    send(m, 5, 64); // fm1: the key input moves the pitch
    send(m, 13, k.sync);
    send(m, 4, k.wave);
    send(m, 17, k.sub);
    send(m, 18, 40);
    for (auto _ : state)
    {
        m->process(m, 512);
        benchmark::DoNotOptimize(ports[4][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    state.SetLabel(k.name);
    module_free(m);
}

} // namespace

BENCHMARK(BM_PmVcoKernel)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}});

// A gate of 2,000 samples in every 4,096, so attack, decay, sustain and release all run.
static void BM_PmVadsr(benchmark::State &state)
{
    ModuleBench env(create_pm_vadsr("44100 512 0.005 0.01 0.5 0.01 0 env"));
    env.set(5, MESSAGE_MIDI_INT, (float)state.range(0)); // lin_exp
    int64_t clock = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 512; ++i)
            env.in[0][(size_t)i] = ((clock + i) & 4095) < 2000 ? 1.0f : 0.0f;
        env.process(512);
        clock += 512;
        benchmark::DoNotOptimize(env.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PmVadsr)->ArgName("lin_exp")->Arg(0)->Arg(1);

// Signal, envelope and LFO inputs moving, so every control tick sets new gain ramps; the
// catalogue's amplifier and the product voice's, whose ticks come every millisecond.
static void BM_PmAmp(benchmark::State &state)
{
    ModuleBench amp((state.range(0) != 0 ? create_pm_amp_kp8 : create_pm_amp)("44100 512 amp"));
    amp.set(1, MESSAGE_VALUE, 1.0f);
    amp.set(6, MESSAGE_VALUE, 0.5f);
    amp.set(13, MESSAGE_VALUE, 0.5f);
    for (int i = 0; i < 512; ++i)
    {
        amp.in[0][(size_t)i] = (float)(i % 64) / 32.0f - 1.0f;
        amp.in[2][(size_t)i] = (float)i / 512.0f;
        amp.in[3][(size_t)i] = (float)(i % 128) / 64.0f - 1.0f;
        amp.in[6][(size_t)i] = amp.in[3][(size_t)i];
    }
    for (auto _ : state)
    {
        amp.process(512);
        benchmark::DoNotOptimize(amp.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PmAmp)->ArgName("kp8")->Arg(0)->Arg(1);

// A sine on input 1 of a lone module, processed block after block.
static void run_block(benchmark::State &state, ModuleBench &lone)
{
    for (int i = 0; i < 512; ++i)
        lone.in[0][(size_t)i] = sinf(0.05f * (float)i);
    for (auto _ : state)
    {
        lone.process(512);
        benchmark::DoNotOptimize(lone.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

static void BM_PmMultimodeFilter(benchmark::State &state)
{
    ModuleBench filter(create_pm_multimode_filter("44100 512 f"));
    filter.set(17, MESSAGE_MIDI_INT, (float)state.range(0)); // resp
    filter.set(16, MESSAGE_MIDI_INT, (float)state.range(1)); // type
    filter.set(18, MESSAGE_MIDI_INT, (float)state.range(2)); // drive
    filter.set(3, MESSAGE_MIDI_INT, 90.0f);                  // resonance
    run_block(state, filter);
}
BENCHMARK(BM_PmMultimodeFilter)
    ->ArgNames({"resp", "type", "drive"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 5, 0})
    ->Args({1, 0, 6});

static void BM_PmNoise(benchmark::State &state)
{
    ModuleBench noise(create_pm_noise("44100 512 n"));
    noise.set(65535, MESSAGE_MIDI_INT, 1.0f);
    noise.set(2, MESSAGE_MIDI_INT, 80.0f);
    run_block(state, noise);
}
BENCHMARK(BM_PmNoise);

static void BM_Vcs(benchmark::State &state)
{
    ModuleBench vcs(create_vcs("44100 512 v"));
    vcs.set(1, MESSAGE_MIDI_INT, 64.0f);
    vcs.set(5, MESSAGE_MIDI_INT, 10.0f);
    run_block(state, vcs);
}
BENCHMARK(BM_Vcs);

static void BM_Vco(benchmark::State &state)
{
    ModuleBench vco(create_vco("44100 512 osc"));
    vco.set(5, MESSAGE_MIDI_INT, 10.0f); // the sine on input 1 moves the pitch
    vco.set(4, MESSAGE_MIDI_INT, (float)state.range(0));
    run_block(state, vco);
}
BENCHMARK(BM_Vco)->ArgName("wave")->DenseRange(0, 4);

static void BM_Lfo(benchmark::State &state)
{
    ModuleBench lfo(create_lfo("44100 512 lfo"));
    lfo.set(1, MESSAGE_MIDI_INT, 100.0f);
    lfo.set(2, MESSAGE_MIDI_INT, (float)state.range(0));
    for (auto _ : state)
    {
        lfo.process(512);
        benchmark::DoNotOptimize(lfo.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Lfo)->ArgName("wave")->DenseRange(0, 3);

// Internal clock; the sine on input 1 goes unread.
static void BM_SyncLfo(benchmark::State &state)
{
    ModuleBench lfo(create_sync_lfo("44100 512 lfo"));
    lfo.set(4, MESSAGE_MIDI_INT, 24.0f); // short cycles: many restarts
    lfo.set(5, MESSAGE_MIDI_INT, (float)state.range(0));
    run_block(state, lfo);
}
BENCHMARK(BM_SyncLfo)->ArgName("wave")->DenseRange(0, 3);

static void BM_RampedBiquadTick(benchmark::State &state)
{
    RampedBiquad section;
    section.init(44100.0f);
    section.setLowpass(1000.0f, 0.7f, true);
    float x = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < 512; ++i)
            x = section.tick(x * 0.5f + 1.0f);
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_RampedBiquadTick);
