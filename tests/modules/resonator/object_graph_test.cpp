// "object" in a graph: created by name from the synth-graph interface's extra types, fed by a
// test node on both inputs, rendered, reset and its state text carried into a second graph.
#include "modular/state_text.h"
#include "modules/adapters/standard_module_adapter.h"
#include "plugin/engines/Object.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A synth graph with one test node, source, wired to both inputs of the object module, dut. If the
// type cannot be created dut stays null, so a test has to check it before calling engine().
struct Graph
{
    // Both pointers are declared ahead of synth, so their null initialisers have run before the
    // callback handed to synth can fill them in.
    t_module *dut = nullptr;
    t_module *source = nullptr;
    TestSynth synth;

    explicit Graph(int rate)
        : synth(
              [this](TestSynth &g)
              {
                  // The object type comes from these extra types, so they are registered before
                  // addType asks for it by name.
                  register_lua_synth_extra_types(&g.repository);
                  source = g.addType("src", "test_node", node_args(0, 1, 0.0f).c_str());
                  dut = g.addType("dut", "object", "");
                  // A missing type skips the wiring but the callback still returns true, which
                  // leaves the failure to the test's own check on dut.
                  if (dut != nullptr)
                  {
                      g.connect("src", 1, "dut", 1, false);
                      g.connect("src", 1, "dut", 2, false);
                  }
                  return true;
              })
    {
        ok = synth.setup(nullptr, nullptr, nullptr, nullptr, rate, nullptr, nullptr, 4, 1);
    }

    const NanoObject &engine() const
    {
        return *standard_module_adapter::object<Object>(dut)->getWrapper().getEngine();
    }

    // One block with the source at `level`; the left output.
    std::vector<float> render(float level)
    {
        // The level is sent before the render so that this block is fed with it.
        send_plain_value(source, 1, level);
        synth.render(nullptr, nullptr, 512, nullptr);
        // The samples are copied out, so a caller can keep this block while it renders the next.
        return std::vector<float>(module_output(dut, 1), module_output(dut, 1) + 512);
    }

    std::string save()
    {
        std::ostringstream out;
        module_write_state_top(synth.root(), &out);
        return out.str();
    }

    bool ok = false;
};

// True when no sample is infinite or NaN and at least one exceeds 1e-6 in size. An empty or silent
// block gives false, so two renders that match because both are silent do not pass.
bool finiteAndSounding(const std::vector<float> &block)
{
    bool sounding = false;
    for (float x : block)
    {
        if (!isfinite(x))
            return false;
        sounding = sounding || fabsf(x) > 1e-6f;
    }
    return sounding;
}
} // namespace

TEST(ObjectGraph, TheEngineHearsTheParameterDefaultsDecayIncluded)
{
    // The other tests here run at 44100, so the limiter check below shows that the graph's own
    // rate reaches the engine.
    Graph g(48000);
    ASSERT_TRUE(g.ok);
    ASSERT_NE(g.dut, nullptr);
    EXPECT_STREQ(g.dut->type_name, "object");
    EXPECT_EQ(g.dut->num_inputs, 2);
    EXPECT_EQ(g.dut->num_outputs, 2);
    // The checks read current, the value the engine has taken in, so a block is rendered first to
    // carry the parameters there.
    g.render(0.0f);
    const NanoObject &e = g.engine();
    EXPECT_EQ(e.kDruvelType.current, 0.0f);
    EXPECT_FLOAT_EQ(e.kDruvelPitch.current, 261.62558f);
    EXPECT_FLOAT_EQ(e.kDruvelMaterial.current, -1.0f);
    EXPECT_FLOAT_EQ(e.kDruvelPosition.current, 0.25f);
    EXPECT_FLOAT_EQ(e.kDruvelTone.current, 0.0f);
    EXPECT_FLOAT_EQ(e.kDruvelMix.current, 0.0f);
    EXPECT_FLOAT_EQ(e.kDruvelDecay.current, 2.63438f) << "not the engine's own 0.005";
    EXPECT_EQ(e.kDruvelBypass.current, 0.0f);
    EXPECT_EQ(e.limiter.sampleRate, 48000.0f);
}

TEST(ObjectGraph, TypesAboveTwoActAsThePlateAndFractionsTakeTheFloor)
{
    Graph g(44100);
    ASSERT_NE(g.dut, nullptr);
    struct Case
    {
        float type, engineType;
    } cases[] = {{4.0f, 2.0f}, {1.5f, 1.0f}, {2.0f, 2.0f}, {5.0f, 2.0f}, {0.0f, 0.0f}};
    // One graph runs through the cases in turn. Apart from 5 after 2, each expects a different
    // engine type from the one before it, so an ignored message would show.
    for (const Case &c : cases)
    {
        send_plain_value(g.dut, Object::typeId, c.type);
        g.render(0.0f);
        EXPECT_EQ(g.engine().kDruvelType.current, c.engineType) << "Type " << c.type;
    }
}

TEST(ObjectGraph, AGraphResetKeepsTheTail)
{
    Graph a(44100), b(44100);
    ASSERT_NE(a.dut, nullptr);
    ASSERT_NE(b.dut, nullptr);
    a.render(0.5f);
    b.render(0.5f);
    a.render(0.0f);
    b.render(0.0f);
    // Both graphs have the same history up to here and a alone is reset. Its next block must equal
    // the one from b sample for sample, and must not be silent.
    a.dut->reset(a.dut);
    const std::vector<float> tail = a.render(0.0f);
    EXPECT_TRUE(finiteAndSounding(tail));
    EXPECT_EQ(tail, b.render(0.0f));
}

TEST(ObjectGraph, RendersFiniteSoundAndTheRestoredModuleSoundsAsTheSavedOne)
{
    Graph first(44100);
    ASSERT_NE(first.dut, nullptr);
    send_plain_value(first.dut, Object::typeId, 2.0f);
    send_plain_value(first.dut, Object::pitchId, 440.0f);
    send_plain_value(first.dut, Object::decayId, 1.25f);
    send_plain_value(first.dut, Object::mixId, 0.5f);
    // The text is saved before anything is rendered, so both modules enter the comparison below
    // without any sound behind them.
    const std::string text = first.save();
    EXPECT_NE(text.find("dut version"), std::string::npos) << text;

    Graph second(44100);
    ASSERT_NE(second.dut, nullptr);
    std::istringstream in(text);
    module_read_state_unnamed(second.synth.root(), &in);
    EXPECT_EQ(second.save(), text);
    // Sound carries over from one level to the next: the block at 0 compares the tails left by
    // 0.5, and 0.25 then plays on top of what remains.
    for (float level : {0.5f, 0.0f, 0.25f})
    {
        const std::vector<float> saved = first.render(level);
        EXPECT_TRUE(finiteAndSounding(saved)) << level;
        EXPECT_EQ(second.render(level), saved) << level;
    }
    EXPECT_FLOAT_EQ(second.engine().kDruvelDecay.current, 1.25f);
    EXPECT_FLOAT_EQ(second.engine().kDruvelPitch.current, 440.0f);
    EXPECT_EQ(second.engine().kDruvelType.current, 2.0f);
}
