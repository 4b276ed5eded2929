// The product's effect chain as a graph script builds it: five "multi_effect" slots registered
// with one "module_reorderer", each wired to its pair of the reorderer's inputs. The chain's
// output must equal five lone slots with the same effects played one after the other in the
// order the topology gives.
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/wires.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/graph/LuaSynthInterface.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/LuaSynthFixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Slot k returns its pair on chain inputs 3 + 2k and 4 + 2k, from 3 and 4 for fx0 up to 11 and 12
// for fx4. The slots have no wired inputs of their own; they are handed to the chain as pointers,
// in the order of k, and get their signal through it.
const char *const chainScript = R"(
return function(lib)
    lib.add('in', 'stereo_audio_in')
    lib.add('chain', 'module_reorderer')
    lib.connect('in', 1, 'chain', 1)
    lib.connect('in', 2, 'chain', 2)
    for k = 0, 4 do
        local slot = 'fx' .. k
        lib.add(slot, 'multi_effect')
        lib.connect(slot, 1, 'chain', 3 + 2 * k)
        lib.connect(slot, 2, 'chain', 4 + 2 * k)
        lib.setCapability('chain', 'pointer', slot)
    end
    lib.add('out', 'stereo_audio_out')
    lib.connect('chain', 1, 'out', 1)
    lib.connect('chain', 2, 'out', 2)
end)";

// Effects that do not commute: distortion, stereo chorus, a waveshaper, vibrato, digital delay.
const int slotEffects[5] = {12, 1, 19, 4, 6};
constexpr int blockFrames = 256;

void send(t_module *m, int id, float value)
{
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = id;
    message.value.f = value;
    m->set_parameter(m, &message);
}

struct ChainGraph
{
    explicit ChainGraph(const int *effects = slotEffects) : f(chainScript)
    {
        // Both registrations come before setSampleRate, after which the modules named in the
        // script are expected to exist.
        register_lua_synth_extra_types(&f.repository);
        f.repository.addCustomModuleType("multi_effect", findLinkedCreator("multi_effect"));
        // The chain is looked up only if the engine reports 1. A test has to check `built` before
        // it plays or sends.
        built = f.engine->setSampleRate(44100.0f) == 1 && module("chain") != nullptr;
        // Message 1 selects the effect of a slot. The loop does not run on a failed build, where
        // module() may have nothing to return.
        for (int k = 0; built && k < 5; ++k)
            send(module(("fx" + std::to_string(k)).c_str()), 1, (float)effects[k]);
    }
    t_module *module(const char *name) const { return f.graph()->findModule(name); }
    // Both signals are taken by value, because the engine wants writable pointers and the callers
    // still compare their own copy with the result.
    std::pair<std::vector<float>, std::vector<float>> play(std::vector<float> left,
                                                           std::vector<float> right)
    {
        std::vector<float> outLeft(blockFrames), outRight(blockFrames);
        float *inputs[2] = {left.data(), right.data()};
        float *outputs[2] = {outLeft.data(), outRight.data()};
        MidiEventList midi;
        HostTimeInfo time;
        f.engine->process(&midi, nullptr, inputs, outputs, blockFrames, 2, 2, &time);
        return {outLeft, outRight};
    }

    LuaSynthFixture f;
    bool built = false;
};

// The five slots alone, played in series in a given order.
struct LoneSlots
{
    explicit LoneSlots(const int *effects = slotEffects)
    {
        for (int k = 0; k < 5; ++k)
        {
            // The rate must match the one given to the graph, or delay and sweep times in samples
            // would differ between the two.
            slots[k] =
                std::make_unique<ModuleBench>(findLinkedCreator("multi_effect")("44100 1024 lone"));
            send(slots[k]->m, 1, (float)effects[k]);
            slots[k]->m->reset(slots[k]->m); // as the graph resets when it starts
        }
    }
    // `order` lists slot indices, first played first. A slot keeps its delay lines and sweep
    // positions from block to block even when its place changes, as the slots in the graph do.
    std::pair<std::vector<float>, std::vector<float>>
    play(std::vector<float> left, std::vector<float> right, const std::vector<int> &order)
    {
        for (int k : order)
        {
            ModuleBench &slot = *slots[k];
            slot.input(1, left);
            slot.input(2, right);
            slot.process(blockFrames);
            // The output of this slot becomes the input of the next one.
            left.assign(slot.out[0].begin(), slot.out[0].begin() + blockFrames);
            right.assign(slot.out[1].begin(), slot.out[1].begin() + blockFrames);
        }
        return {left, right};
    }
    std::unique_ptr<ModuleBench> slots[5];
};

// The phase continues over blocks: block 1 starts at sample 256, so successive blocks form one
// unbroken sine.
std::vector<float> tone(int block, float w)
{
    std::vector<float> x(blockFrames);
    for (int i = 0; i < blockFrames; ++i)
        x[(size_t)i] = 0.6f * sinf(w * (float)(block * blockFrames + i));
    return x;
}

// Expects b to be at least as long as a.
float largest_difference(const std::vector<float> &a, const std::vector<float> &b)
{
    float d = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, fabsf(a[i] - b[i]));
    return d;
}
} // namespace

TEST(MultiEffectChain, TopologyOrdersRealSlotsAsIfPlayedOneAfterTheOther)
{
    // One block: the topology sent before it and the slot order it should produce.
    struct Step
    {
        float topology;
        std::vector<int> order;
    };
    // The topology is read as octal digits from the lowest up, digit d standing for slot d - 1.
    // 22737 is octal 54321 and gives 0, 1, 2, 3, 4. 6357 is octal 14325 and gives 4, 1, 2, 3, 0. A
    // value that does not name each slot once, such as 0 or octal 11111, plays the default order.
    struct Case
    {
        const char *what;
        std::vector<Step> blocks;
    } cases[] = {
        {"default 22737", {{22737.0f, {0, 1, 2, 3, 4}}, {22737.0f, {0, 1, 2, 3, 4}}}},
        {"6357 (octal 14325)", {{6357.0f, {4, 1, 2, 3, 0}}, {6357.0f, {4, 1, 2, 3, 0}}}},
        {"0 falls back", {{0.0f, {0, 1, 2, 3, 4}}}},
        {"4681 (octal 11111) falls back", {{4681.0f, {0, 1, 2, 3, 4}}}},
        {"a change between blocks", {{22737.0f, {0, 1, 2, 3, 4}}, {6357.0f, {4, 1, 2, 3, 0}}}},
    };
    for (const Case &c : cases)
    {
        // New slots on both sides for each case, so that no echo of an earlier case sounds on.
        ChainGraph graph;
        ASSERT_TRUE(graph.built) << c.what;
        LoneSlots lone;
        for (size_t b = 0; b < c.blocks.size(); ++b)
        {
            send(graph.module("chain"), 0, c.blocks[b].topology);
            const std::vector<float> left = tone((int)b, 0.031f), right = tone((int)b, 0.017f);
            const auto got = graph.play(left, right);
            // This has to come before the comparisons: std::max(d, x) keeps d when x is NaN, so
            // largest_difference would pass over such a sample.
            for (int i = 0; i < blockFrames; ++i)
                ASSERT_TRUE(isfinite(got.first[(size_t)i]) && isfinite(got.second[(size_t)i]))
                    << c.what << " " << b << " " << i;
            // The lone slots play every block too, since their inner state must advance in step
            // with the graph's.
            const auto expected = lone.play(left, right, c.blocks[b].order);
            EXPECT_LT(largest_difference(got.first, expected.first), 1e-6f) << c.what << " " << b;
            EXPECT_LT(largest_difference(got.second, expected.second), 1e-6f) << c.what << " " << b;
            // Keeps the comparison from being empty: slots that merely passed the signal on would
            // also agree with each other.
            EXPECT_GT(largest_difference(got.first, left), 0.01f) << c.what << " plays effects";
        }
    }
}

TEST(MultiEffectChain, SlotsByNameRoundTripTheirStateText)
{
    ChainGraph graph;
    ASSERT_TRUE(graph.built);
    graph.play(tone(0, 0.03f), tone(0, 0.03f));
    const std::string saved = graph.f.saveState();
    for (const char *line : {"multi_effect fx0", "multi_effect fx4", " topology 22737", " Effect "})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    // Changes an effect, a slot parameter and the topology, so the load has to bring back state in
    // the slots and in the chain.
    send(graph.module("fx2"), 1, 7.0f);
    send(graph.module("fx3"), 4, 0.25f);
    send(graph.module("chain"), 0, 6357.0f);
    // Without a real difference here, the equality at the end would prove nothing about loading.
    ASSERT_NE(graph.f.saveState(), saved);
    // The cast drops const only because dispatch takes a void pointer. A negative result counts as
    // failure.
    EXPECT_GE(graph.f.engine->dispatch(DSP_LOAD_STATE, (void *)saved.c_str(), nullptr), 0);
    EXPECT_EQ(graph.f.saveState(), saved);
}

// The phaser, the wahs and the tremolos in real slots: the chain plays what the lone slots play,
// and each set changes the signal.
TEST(MultiEffectChain, SweptEffectsPlayInRealSlots)
{
    const int sets[2][5] = {{8, 9, 10, 13, 15}, {11, 14, 16, 17, 8}};
    for (const int *effects : sets)
    {
        ChainGraph graph(effects);
        ASSERT_TRUE(graph.built);
        LoneSlots lone(effects);
        // Four blocks in a row, 1,024 frames or about 23 ms, so that sweeps and filter states also
        // have to carry over between blocks.
        for (int b = 0; b < 4; ++b)
        {
            const std::vector<float> left = tone(b, 0.031f), right = tone(b, 0.017f);
            const auto got = graph.play(left, right);
            // No topology is sent in this test, so the chain plays its default order.
            const auto expected = lone.play(left, right, {0, 1, 2, 3, 4});
            EXPECT_LT(largest_difference(got.first, expected.first), 1e-6f) << effects[0] << b;
            EXPECT_LT(largest_difference(got.second, expected.second), 1e-6f) << effects[0] << b;
            EXPECT_GT(largest_difference(got.first, left), 0.01f) << effects[0] << b;
        }
    }
}
