// The graph host's own cost: a few hundred trivial modules rendered through Synth::render (queue
// drain, capability messages, sub-block splitting, controller dispatch) against a plain loop that
// calls the same process functions over the same buffers in the same sub-blocks.
#include "modular/QelSimpleSynthQueue.h"
#include "modular/SimpleSynth.h"
#include "modular/midi_bus.h"
#include "modular/signals.h"
#include "platform/text_scan.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{

typedef struct t_bench_gain
{
    t_module module;
    float gain;
} t_bench_gain;

void bench_gain_process(t_module *m, int n)
{
    const float gain = ((t_bench_gain *)m)->gain;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = in[i] * gain + 0.001f;
}

t_module *create_bench_gain(const char *text)
{
    int rate = 0, buffer = 0;
    float gain = 0.0f;
    char name[64];
    if (text_scan(text, "%d %d %f %63s", &rate, &buffer, &gain, name) != 4)
        return nullptr;
    auto *x = (t_bench_gain *)calloc(1, sizeof(t_bench_gain));
    module_init(&x->module, 1, 1);
    x->gain = gain;
    x->module.process = bench_gain_process;
    module_set_names(&x->module, "bench_gain", name);
    return &x->module;
}

const int MODULES = 300;
const int FRAMES = 1024; // two sub-blocks

// Four parallel chains of gains, so that every module reads a net another one wrote.
class BenchSynth : public SimpleSynth
{
public:
    BenchSynth() : SimpleSynth("ls") {}
    ~BenchSynth() override { teardown(); }
    bool buildContent() override
    {
        for (int i = 0; i < MODULES; ++i)
        {
            const std::string name = "g" + std::to_string(i);
            add(name.c_str(), create_bench_gain, true, "0.999");
            if (i >= 4)
                connect(("g" + std::to_string(i - 4)).c_str(), 1, name.c_str(), 1, false);
        }
        return true;
    }
};

struct Fixture
{
    BenchSynth synth;
    QelSimpleSynthQueue queue;
    t_midi_bus *bus = midi_bus_new();
    std::vector<t_module *> leaves;

    Fixture()
    {
        synth.setup(nullptr, nullptr, nullptr, &queue, 48000, bus, nullptr, 4, 1);
        for (const t_module_node *node = synth.processingOrder(); node != nullptr;
             node = node->next)
            if (node->module->first_child == nullptr && node->module->process != nullptr)
                leaves.push_back(node->module);
    }
    ~Fixture()
    {
        synth.teardown();
        midi_bus_free(bus);
    }

    void hostBlock()
    {
        t_message message{};
        message.kind = MESSAGE_MIDI_FLOAT;
        message.module = 600;
        queue.push(message); // drained and dropped by the module's default setter
        midi_bus_clear(bus);
        synth.render(bus, nullptr, FRAMES, nullptr);
    }

    void plainBlock()
    {
        for (int done = 0; done < FRAMES; done += SYNTH_SUB_BLOCK)
            for (t_module *m : leaves)
                m->process(m, SYNTH_SUB_BLOCK);
    }
};

void BM_GraphHostRender(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state)
        f.hostBlock();
    state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_GraphHostRender);

void BM_GraphPlainLoop(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state)
        f.plainBlock();
    state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_GraphPlainLoop);

// Both in one run, interleaved so that clock and cache conditions match; "ratio" is the host's
// time over the plain loop's.
void BM_GraphHostOverPlainLoop(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Fixture f;
    Clock::duration host{}, plain{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        f.hostBlock();
        const auto t1 = Clock::now();
        f.plainBlock();
        const auto t2 = Clock::now();
        host += t1 - t0;
        plain += t2 - t1;
    }
    state.counters["ratio"] =
        plain.count() > 0 ? (double)host.count() / (double)plain.count() : 0.0;
}
BENCHMARK(BM_GraphHostOverPlainLoop)->MinTime(1.0);

} // namespace
