// Per-sample cost of one effect slot playing each of its 25 choices, and of the five-slot chain
// (the reorderer running five slots in its topology's order) at 44.1 kHz.
#include "modular/FloatBufferAudioInSource.h"
#include "modular/SimpleSynth.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/control/creators.h"
#include "modules/effects/MultiEffectController.h"
#include "modules/effects/MultiEffectModuleBase.h"
#include "tests/modules/control/control_bench.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{
// Calls the module's set_parameter directly with a message whose other fields are zero, so the
// value is handed over at once, without a wire or an event.
void set_value(t_module *m, int id, float value)
{
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = id;
    message.value.f = value;
    m->set_parameter(m, &message);
}

// Input, reorderer, five slots playing `effects`, output.
class Chain : public SimpleSynth
{
public:
    // Keeps only the pointer, which buildContent reads five entries from, so the array must
    // outlive that call.
    explicit Chain(const int *slotEffects) : SimpleSynth("chain"), effects(slotEffects) {}
    bool buildContent() override
    {
        add("in", create_stereo_audio_in, false, nullptr);
        // The slots further down are wired to this module and handed to it by pointer, so it has
        // to exist before the loop.
        t_module *chain =
            add("chain", create_standard_module<MultiEffectController>, true, nullptr);
        connect("in", 1, "chain", 1, false);
        connect("in", 2, "chain", 2, false);
        for (int k = 0; k < 5; ++k)
        {
            const std::string name = "fx" + std::to_string(k);
            t_module *slot =
                add(name.c_str(), create_standard_module<MultiEffectModuleBase>, true, nullptr);
            // Both pointers are dereferenced just below, so a module that was not created ends the
            // build here.
            if (chain == nullptr || slot == nullptr)
                return false;
            set_value(slot, 1, (float)effects[k]);
            // Slot k returns its stereo output to the chain's inputs 3 + 2k and 4 + 2k, after the
            // dry pair on 1 and 2: slot 0 uses 3 and 4, slot 4 uses 11 and 12.
            connect(name.c_str(), 1, "chain", 3 + 2 * k, false);
            connect(name.c_str(), 2, "chain", 4 + 2 * k, false);
            // No wire runs from the chain to a slot. The chain receives the slot module itself, in
            // the order k = 0 to 4.
            chain->handle_message(chain, SETUP_POINTER, (void *)slot);
        }
        add("out", create_stereo_audio_out, false, nullptr);
        connect("chain", 1, "out", 1, false);
        connect("chain", 2, "out", 2, false);
        return true;
    }

private:
    const int *effects;
};
} // namespace

// range(0): the slot's "Effect" choice.
static void BM_MultiEffectSlot(benchmark::State &state)
{
    ModuleBench slot(create_standard_module<MultiEffectModuleBase>("44100 512 fx"));
    // The effect is chosen before the loop, so the switch to it is not part of the measured time.
    set_value(slot.m, 1, (float)state.range(0));
    for (int i = 0; i < 512; ++i)
    {
        // The two channels carry different frequencies and phases, so left and right are not the
        // same signal.
        slot.in[0][(size_t)i] = 0.5f * sinf(0.031f * (float)i);
        slot.in[1][(size_t)i] = 0.5f * cosf(0.017f * (float)i);
    }
    for (auto _ : state)
    {
        slot.process(512);
        benchmark::DoNotOptimize(slot.out[1][511]);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
// DenseRange includes both ends, which gives 25 runs.
BENCHMARK(BM_MultiEffectSlot)->ArgName("effect")->DenseRange(0, 24);

// Chorus, ping-pong delay, distortion, waveshaper, vibrato.
static void BM_FiveSlotChain(benchmark::State &state)
{
    // Entry k is the "Effect" choice of slot k.
    static const int effects[5] = {1, 5, 12, 19, 4};
    Chain chain(effects);
    if (!chain.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 0, 0))
    {
        // SkipWithError only marks the run as failed; the return is what keeps the loop below from
        // being reached.
        state.SkipWithError("the chain could not be built");
        return;
    }
    std::vector<float> left(512), right(512), outLeft(512), outRight(512);
    for (int i = 0; i < 512; ++i)
    {
        left[(size_t)i] = 0.5f * sinf(0.031f * (float)i);
        right[(size_t)i] = 0.5f * cosf(0.017f * (float)i);
    }
    const float *channels[2] = {left.data(), right.data()};
    for (auto _ : state)
    {
        // A new source is made for each block over the same unchanged buffers, so its small
        // construction cost is counted in the time.
        FloatBufferAudioInSource source(channels, 2);
        t_output_pair outputs{outLeft.data(), outRight.data()};
        chain.render(nullptr, &outputs, 512, &source);
        benchmark::DoNotOptimize(outRight[511]);
    }
    // An item is one stereo frame, so both channels together count once.
    state.SetItemsProcessed(state.iterations() * 512);
    chain.teardown();
}
BENCHMARK(BM_FiveSlotChain);
