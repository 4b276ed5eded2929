// The QEL effect types inside a graph: created by type name through SimpleSynth::add (from the
// catalogue's name-to-creator links or the synth-graph interface's extra types), rendered, and
// their state text carried into a second graph.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/graph/lua_synth_extra_types.h"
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
    bool extra; // one of the extra types, else linked for the catalogue
    int id;     // a parameter set away from its default before saving, or 0 for none
    float value;
};

// A constant 0.5 into every input of the module under test.
TestSynth make_graph(const Entry &e, t_module **made)
{
    return TestSynth(
        [e, made](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 0.5f).c_str());
            *made = e.extra ? g.addType("dut", e.type, "")
                            : g.add("dut", findLinkedCreator(e.type), true, "");
            for (int port = 1; *made != nullptr && port <= (*made)->num_inputs; ++port)
                g.connect("one", 1, "dut", port, false);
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

TEST(QelEffectsGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"qel_big_eq", false, 50, -6.0f},    {"qel_equalizer", false, 10, 4.5f},
        {"qel_compressor", false, 12, 3.0f}, {"qel_st_compressor", false, 11, -6.0f},
        {"qel_limiter", false, 0, 0.0f},     {"qel_st_compressor", true, 32, 0.5f},
        {"qel_eq_comp", true, 212, 2.0f},
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->name, "dut") << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        t_message message{};
        message.kind = MESSAGE_VALUE;
        message.id = e.id;
        message.value.f = e.value;
        if (e.id != 0)
            dut->set_parameter(dut, &message);
        bool finite = true, sounding = false;
        for (int block = 0; block < 20; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                {
                    finite = finite && isfinite(module_output(dut, port)[i]);
                    sounding = sounding || module_output(dut, port)[i] != 0.0f;
                }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_TRUE(sounding) << e.type;

        const std::string text = save(first);
        EXPECT_NE(text.find("dut version"), std::string::npos) << text;
        t_module *copy = nullptr;
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
        t_message reply{};
        if (e.id == 0)
            continue;
        ASSERT_EQ(module_query_parameter(copy, e.id, &reply), 0) << e.type;
        EXPECT_FLOAT_EQ(reply.value.f, e.value) << e.type;
    }
}
