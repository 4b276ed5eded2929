// The parameter proxy in a graph: the value it sends and when, its voices driving the target's
// voices, and targets it must not call: a module of no graph of its own, and itself.
#include "modular/setup_messages.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{

// "in" (a constant) -> "proxy"; "target" is a test node whose output carries its parameter 1.
struct ProxyGraph
{
    t_module *in = nullptr, *proxy = nullptr, *target = nullptr;
    TestSynth synth;

    explicit ProxyGraph(float input, bool poly = false)
        : synth(
              [this, input, poly](TestSynth &g)
              {
                  register_lua_synth_extra_types(&g.repository);
                  g.setPolyphony(poly ? 3 : 1);
                  in = g.addType("in", "test_node", node_args(0, 1, input).c_str(), poly);
                  proxy = g.addType("proxy", "direct_param_proxy", "", poly);
                  target = g.addType("target", "test_node", node_args(0, 1, 0.0f).c_str(), poly);
                  g.connect("in", 1, "proxy", 1, false);
                  return true;
              })
    {
        synth.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1);
    }
    float targetValue(const t_module *m) const { return ((const t_test_node *)m)->value->value; }
};
} // namespace

TEST(DirectParamProxy, SendsTheValueOnceAndAgainOnlyWhenSomethingChanges)
{
    ProxyGraph g(0.25f);
    ASSERT_NE(g.proxy, nullptr);
    EXPECT_EQ(g.proxy->accepts_message(g.proxy, SETUP_MODULE_PROXY_DECLARATION), 1);
    EXPECT_EQ(g.proxy->accepts_message(g.proxy, SETUP_MIDI_IN), 0);
    send_plain_value(g.proxy, 1, 0.5f);
    send_plain_value(g.proxy, 2, 2.0f);
    ASSERT_EQ(setup_send_proxy_declaration(g.proxy, g.target, 1), 1);
    EXPECT_EQ(g.targetValue(g.target), 0.5f); // bound: ParamValue with the input not yet read
    trace.clear();
    g.synth.render(nullptr, nullptr, 512, nullptr);
    EXPECT_EQ(trace.countOf('v', g.target->index), 1);
    EXPECT_EQ(((t_test_node *)g.target)->last_message.kind, MESSAGE_VALUE);
    EXPECT_EQ(g.targetValue(g.target), 1.0f);
    for (int block = 0; block < 4; ++block)
        g.synth.render(nullptr, nullptr, 512, nullptr);
    EXPECT_EQ(trace.countOf('v', g.target->index), 1);

    // A change of its own parameters sends again.
    send_plain_value(g.proxy, 1, -1.0f);
    EXPECT_EQ(g.targetValue(g.target), -0.5f);
    EXPECT_EQ(trace.countOf('v', g.target->index), 2);
}

TEST(DirectParamProxy, EachVoiceDrivesTheTargetsVoiceAtTheSamePosition)
{
    ProxyGraph g(0.0f, true);
    ASSERT_NE(g.proxy, nullptr);
    ASSERT_EQ(module_voice_count(g.proxy), 3u);
    // Voice 0 is the master; the voice lists run in the same order for every module.
    t_module *targets[3] = {g.target}, *inputs[3] = {g.in};
    ASSERT_EQ(module_get_slaves(g.target, targets + 1, 2), 2u);
    ASSERT_EQ(module_get_slaves(g.in, inputs + 1, 2), 2u);
    for (int k = 0; k < 3; ++k)
        send_plain_value(inputs[k], 1, 0.1f * (float)(k + 1));
    ASSERT_EQ(setup_send_proxy_declaration(g.proxy, g.target, 1), 1);
    g.synth.render(nullptr, nullptr, 512, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(g.targetValue(targets[k]), 0.1f * (float)(k + 1)) << k;
}

TEST(DirectParamProxy, OnlyModulesOfItsOwnGraphAreEverCalled)
{
    ProxyGraph g(0.25f);
    ProxyGraph other(0.0f);
    ASSERT_NE(g.proxy, nullptr);
    // A module of another graph, and a record in no graph, are not taken.
    for (t_module *stranger : {other.target, create_test_node("44100 1024 0 1 0 0 0 lone")})
    {
        ASSERT_EQ(setup_send_proxy_declaration(g.proxy, stranger, 1), 1);
        g.synth.render(nullptr, nullptr, 512, nullptr);
        send_plain_value(g.proxy, 1, 0.5f);
        EXPECT_EQ(((t_test_node *)stranger)->last_message.kind, MESSAGE_NONE);
        EXPECT_EQ(g.targetValue(stranger), 0.0f);
        if (stranger != other.target)
            module_free(stranger);
    }
}

TEST(DirectParamProxy, AProxyBoundToItselfDoesNotCallItselfForever)
{
    ProxyGraph g(0.25f);
    ASSERT_NE(g.proxy, nullptr);
    ASSERT_EQ(setup_send_proxy_declaration(g.proxy, g.proxy, 1), 1);
    g.synth.render(nullptr, nullptr, 512, nullptr);
    send_plain_value(g.proxy, 2, 3.0f);
    t_message reply{};
    ASSERT_EQ(module_query_parameter(g.proxy, 1, &reply), 0);
    EXPECT_TRUE(isfinite(reply.value.f));
}
