// Per-sample cost of the voice oscillator's kernels, each with and without its offset filter.
#include "modular/message.h"
#include "modular/module.h"
#include "modules/synthesis/creators.h"

#include <benchmark/benchmark.h>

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
