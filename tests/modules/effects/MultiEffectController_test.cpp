// The effect chain reorderer in a script-built graph: slots registered through the "pointer"
// capability, run in the order "topology" sets. Each test slot k writes 10 x input + (k + 1) on
// the left and 10 x input - (k + 1) on the right, so the chain's output spells the order it ran.
#include "modular/MidiEventList.h"
#include "modular/TempoInfo.h"
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/effects/MultiEffectController.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/LuaSynthFixture.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace
{

class DigitSlot : public StandardModule
{
public:
    static constexpr const char *typeName = "digit_slot";
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 2;

    void process(int numFrames) override
    {
        const float digit = (float)(owner->name[1] - '0' + 1);
        const float *left = inputBuffer(1);
        const float *right = inputBuffer(2);
        float *outLeft = outputBuffer(1);
        float *outRight = outputBuffer(2);
        for (int i = 0; i < numFrames; ++i)
        {
            outLeft[i] = 10.0f * left[i] + digit;
            outRight[i] = 10.0f * right[i] - digit;
        }
    }
};

// A chain input of 7 on both channels, the reorderer "chain" and `slots` slots "s0", "s1", ...
// wired to inputs 3 + 2k and 4 + 2k and registered in slot order; the chain's outputs are the
// graph's.
std::string chain_script(int slots, const char *extra = "")
{
    std::string script = "return function(lib)\n"
                         "    lib.add('in', 'test_node', '0 2 7 0 0')\n"
                         "    lib.add('chain', 'module_reorderer')\n"
                         "    lib.connect('in', 1, 'chain', 1)\n"
                         "    lib.connect('in', 2, 'chain', 2)\n"
                         "    lib.add('out', 'test_node', '2 0 0 0 1')\n"
                         "    lib.connect('chain', 1, 'out', 1)\n"
                         "    lib.connect('chain', 2, 'out', 2)\n";
    for (int k = 0; k < slots; ++k)
    {
        const std::string name = "'s" + std::to_string(k) + "'";
        script += "    lib.add(" + name + ", 'digit_slot')\n";
        script += "    lib.connect(" + name + ", 1, 'chain', " + std::to_string(3 + 2 * k) + ")\n";
        script += "    lib.connect(" + name + ", 2, 'chain', " + std::to_string(4 + 2 * k) + ")\n";
        script += "    lib.setCapability('chain', 'pointer', " + name + ")\n";
    }
    return script + extra + "end";
}

struct Chain
{
    explicit Chain(int slots, const char *extra = "")
        : script(chain_script(slots, extra)),
          f(script.c_str())
    {
        register_lua_synth_extra_types(&f.repository);
        f.repository.addCustomModuleType("digit_slot", create_standard_module<DigitSlot>);
        built = f.engine->setSampleRate(44100.0f) == 1 && reorderer() != nullptr;
    }
    t_module *reorderer() const
    {
        return f.graph() != nullptr ? f.graph()->findModule("chain") : nullptr;
    }
    void setTopology(float value)
    {
        t_message message{};
        message.kind = MESSAGE_VALUE;
        message.id = 0;
        message.value.f = value;
        reorderer()->set_parameter(reorderer(), &message);
    }
    // Renders one block; the chain's first output frame, left and right.
    std::pair<float, float> render()
    {
        std::vector<float> left(64), right(64);
        float *outputs[2] = {left.data(), right.data()};
        MidiEventList midi;
        HostTimeInfo time;
        f.engine->process(&midi, nullptr, nullptr, outputs, 64, 0, 2, &time);
        const float *l = left.data();
        const float *r = right.data();
        for (int i = 1; i < 64; ++i)
            if (l[i] != l[0] || r[i] != r[0])
                ADD_FAILURE() << "frame " << i << " differs";
        return {l[0], r[0]};
    }

    std::string script;
    LuaSynthFixture f;
    bool built = false;
};

// The slots in the order given, from the chain input 7: 7 then one decimal digit per slot.
float spelled(std::vector<int> order, bool right = false)
{
    float x = 7.0f;
    for (int slot : order)
        x = 10.0f * x + (right ? -(float)(slot + 1) : (float)(slot + 1));
    return x;
}

} // namespace

TEST(MultiEffectController, TopologyRunsTheSlotsInItsOrderOrFallsBackToTheNaturalOne)
{
    const std::vector<int> natural = {0, 1, 2, 3, 4};
    const struct
    {
        float topology;
        std::vector<int> order;
    } cases[] = {
        {22737.0f, natural},                   // octal 54321, the default
        {6357.0f, {4, 1, 2, 3, 0}},            // octal 14325
        {5349.0f, {4, 3, 2, 1, 0}},            // octal 12345
        {22730.0f, {1, 0, 2, 3, 4}},           // octal 54312
        {22737.0f + 32768.0f, natural},        // bit 15 plays no part
        {6357.0f - 65536.0f, {4, 1, 2, 3, 0}}, // negative: its low 16 bits
        {6357.9f, {4, 1, 2, 3, 0}},            // truncated
        {0.0f, natural},                       // digit 0
        {4681.0f, natural},                    // octal 11111: a slot used five times
        {22729.0f, natural},                   // octal 54311
        {30929.0f, natural},                   // octal 74321: digit 7
        {1e30f, natural},                      // huge
        {-1.0f, natural},                      // all bits set
        {nanf(""), natural},
    };
    Chain chain(5);
    ASSERT_TRUE(chain.built) << chain.f.run("");
    for (const auto &c : cases)
    {
        chain.setTopology(c.topology);
        const std::pair<float, float> out = chain.render();
        EXPECT_EQ(out.first, spelled(c.order)) << c.topology;
        EXPECT_EQ(out.second, spelled(c.order, true)) << c.topology;
    }
}

TEST(MultiEffectController, ReordersBetweenBlocksAndAgainAfterAReset)
{
    Chain chain(5);
    ASSERT_TRUE(chain.built);
    EXPECT_EQ(chain.render().first, spelled({0, 1, 2, 3, 4})) << "the default order";
    chain.setTopology(6357.0f);
    EXPECT_EQ(chain.render().first, spelled({4, 1, 2, 3, 0}));
    chain.reorderer()->reset(chain.reorderer());
    EXPECT_EQ(chain.render().first, spelled({4, 1, 2, 3, 0})) << "derived again, same order";
    chain.setTopology(22737.0f);
    EXPECT_EQ(chain.render().first, spelled({0, 1, 2, 3, 4}));
}

TEST(MultiEffectController, StateTextCarriesTheTopologyAsAnInteger)
{
    Chain chain(5);
    ASSERT_TRUE(chain.built);
    EXPECT_NE(chain.f.saveState().find("topology 22737\n"), std::string::npos)
        << chain.f.saveState();
    chain.setTopology(6357.0f);
    const std::string saved = chain.f.saveState();
    EXPECT_NE(saved.find("topology 6357\n"), std::string::npos) << saved;
    chain.setTopology(22737.0f);
    chain.render();
    ASSERT_GE(chain.f.engine->dispatch(DSP_LOAD_STATE, (void *)saved.c_str(), nullptr), 0);
    EXPECT_EQ(chain.render().first, spelled({4, 1, 2, 3, 0})) << "a loaded topology plays";
}

TEST(MultiEffectController, FewerSlotsRunInRegistrationOrderAndNoneLetsTheInputThrough)
{
    for (int slots : {0, 1, 3})
    {
        Chain chain(slots);
        ASSERT_TRUE(chain.built) << slots;
        chain.setTopology(6357.0f); // names slots that are not there
        std::vector<int> order;
        for (int k = 0; k < slots; ++k)
            order.push_back(k);
        EXPECT_EQ(chain.render().first, spelled(order)) << slots << " slots";
        EXPECT_EQ(chain.render().second, spelled(order, true)) << slots << " slots";
    }
}

TEST(MultiEffectController, RefusesASixthSlotALateOneAndModulesItCannotFeed)
{
    // A sixth slot and a one-input node are refused; the script goes on.
    Chain chain(5, "    lib.add('s5', 'digit_slot')\n"
                   "    assert(not lib.setCapability('chain', 'pointer', 's5'))\n"
                   "    lib.add('thin', 'test_node', '1 1 0 0 0')\n"
                   "    assert(not lib.setCapability('chain', 'pointer', 'thin'))\n"
                   "    assert(not lib.setCapability('chain', 'pointer', 'chain'))\n");
    ASSERT_TRUE(chain.built) << chain.f.run("");
    t_module *chainModule = chain.reorderer();
    EXPECT_EQ(setup_accepts(chainModule, SETUP_POINTER), 1);
    EXPECT_EQ(setup_accepts(chainModule, SETUP_MIDI_IN), 0);
    EXPECT_NE(chain.f.graph()->findModule("s5")->active, 0) << "a refused module keeps running";
    EXPECT_EQ(chain.f.graph()->findModule("s0")->active, 0) << "the chain runs its slots";
    EXPECT_EQ(chain.render().first, spelled({0, 1, 2, 3, 4}));

    Chain few(2);
    ASSERT_TRUE(few.built);
    t_module *late = few.f.graph()->findModule("in");
    EXPECT_EQ(setup_send_pointer(few.reorderer(), late), 0) << "after synth_created";
    EXPECT_EQ(few.render().first, spelled({0, 1}));
}
