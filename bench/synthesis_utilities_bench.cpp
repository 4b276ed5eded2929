// Per-sample cost of the level utilities: gain4 settled and gliding, the summing mixer over 16
// inputs, and the portamento at constant and proportional time with a pitch that keeps jumping.
#include "modular/message.h"
#include "modules/synthesis/creators.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <vector>

namespace
{
void fill(ModuleBench &t, int port, float value)
{
    t.input(port, std::vector<float>(512, value));
}
} // namespace

// range(0): 1 retargets every channel before each block, so all four glide all the time.
static void BM_Gain4(benchmark::State &state)
{
    ModuleBench gain(create_gain4("44100 512 0 g"));
    for (int k = 1; k <= 4; ++k)
        fill(gain, k, 0.25f * (float)k);
    for (int id = 1; id <= 7; id += 2)
        gain.set(id, MESSAGE_MIDI_INT, 100.0f);
    int v = 0;
    for (auto _ : state)
    {
        if (state.range(0) != 0)
            for (int id = 1; id <= 7; id += 2)
                gain.set(id, MESSAGE_MIDI_INT, (float)(v++ % 128));
        gain.process(512);
        benchmark::DoNotOptimize(gain.out[3][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    state.SetLabel(state.range(0) != 0 ? "gliding" : "settled");
}
BENCHMARK(BM_Gain4)->Arg(0)->Arg(1);

static void BM_PlusSixteenInputs(benchmark::State &state)
{
    ModuleBench sum(create_plus("44100 512 16 mix"));
    for (int k = 1; k <= 16; ++k)
        fill(sum, k, 0.01f * (float)k);
    for (auto _ : state)
    {
        sum.process(512);
        benchmark::DoNotOptimize(sum.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PlusSixteenInputs);

// range(0): the constant-time flag. The pitch jumps every 64 samples; the legato gate is high.
static void BM_Portamento(benchmark::State &state)
{
    ModuleBench glide(create_portamento("44100 512 0.05 p"));
    glide.set(1, MESSAGE_MIDI_INT, 1.0f);
    glide.set(3, MESSAGE_MIDI_INT, (float)state.range(0));
    glide.set(4, MESSAGE_MIDI_INT, 1.0f);
    fill(glide, 3, 1.0f);
    std::vector<float> pitch(512);
    for (int i = 0; i < 512; ++i)
        pitch[(size_t)i] = (float)((i / 64) % 5);
    glide.input(2, pitch);
    for (auto _ : state)
    {
        glide.process(512);
        benchmark::DoNotOptimize(glide.out[0][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
    state.SetLabel(state.range(0) != 0 ? "constant time" : "proportional");
}
BENCHMARK(BM_Portamento)->Arg(1)->Arg(0);
