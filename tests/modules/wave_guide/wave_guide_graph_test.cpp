// The wave-guide types inside a graph: created by type name through SimpleSynth::add from the
// catalogue's links, rendered, and their state text carried into a second graph.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>

namespace
{
struct Entry
{
    const char *type;
    const char *arguments; // creation values between the buffer size and the name
    int kind, id;          // a message that moves the module away from its creation state
    float value;
};

TestSynth make_graph(const Entry &e, t_module **made)
{
    return TestSynth(
        [e, made](TestSynth &g)
        {
            g.addType("one", "test_node", node_args(0, 1, 0.5f).c_str());
            *made = g.add("dut", findLinkedCreator(e.type), true, e.arguments);
            if (*made != nullptr)
                g.connect("one", 1, "dut", 1, false);
            return true;
        });
}

std::string save(TestSynth &s)
{
    std::ostringstream out;
    module_write_state_top(s.root(), &out);
    return out.str();
}
} // namespace

TEST(WaveGuideGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"tube", "0.01 1 1", MESSAGE_MIDI_INT, 1, 64.0f},
        {"tube4", "0.01 0.5 0.01 0.5 0.01 0.5 0.01 0.5 1", MESSAGE_MIDI_INT, 1, 100.0f},
        {"reverb", "0.01 3 0.01 5 0.01 7", MESSAGE_MIDI_INT, 1, 120.0f},
        {"spring_reverb", "", MESSAGE_VALUE, 3, 0.5f},
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        t_message message{};
        message.kind = e.kind;
        message.id = e.id;
        if (e.kind == MESSAGE_MIDI_INT)
            message.value.i = (int)e.value;
        else
            message.value.f = e.value;
        dut->set_parameter(dut, &message);
        bool finite = true, sounding = false;
        for (int block = 0; block < 20; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int i = 0; i < 512; ++i)
            {
                finite = finite && isfinite(module_output(dut, 1)[i]);
                sounding = sounding || module_output(dut, 1)[i] != 0.0f;
            }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_TRUE(sounding) << e.type;

        const std::string text = save(first);
        EXPECT_NE(text.find(std::string(e.type) + " dut"), std::string::npos) << text;
        t_module *copy = nullptr;
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
        t_message reply{}, expected{};
        ASSERT_EQ(copy->get_parameter(copy, e.id, &reply), 0) << e.type;
        ASSERT_EQ(dut->get_parameter(dut, e.id, &expected), 0) << e.type;
        EXPECT_EQ(reply.value.i, expected.value.i) << e.type;
        EXPECT_EQ(reply.value.f, expected.value.f) << e.type;
    }
}

TEST(WaveGuideGraph, SpringStateTextHoldsTheSevenParameters)
{
    t_module *dut = nullptr;
    TestSynth g = make_graph({"spring_reverb", "", MESSAGE_VALUE, 1, 0.05f}, &dut);
    ASSERT_TRUE(g.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(dut, nullptr);
    const std::string text = save(g);
    for (const char *name : {"delay", "f_cut_off", "damping_coef", "surface_ratio", "length_ratio",
                             "diff_g", "diff_delay"})
        EXPECT_NE(text.find(std::string(" ") + name + " "), std::string::npos) << name << text;
}
