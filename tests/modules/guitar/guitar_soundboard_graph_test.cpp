// Both soundboard types inside a graph: created by type name (the catalogue's link, the
// synth-graph interface's extra type), rendered, and their state text carried into a second
// graph.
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
// Builds a graph of a constant source and one soundboard, renders it, then loads its state text
// into a second graph built the same way and compares the two. make_graph stores the created
// module through its pointer argument, so the test can drive it directly once setup has run. An
// Entry picks both the type name and which of the two creation paths is taken.
struct Entry
{
    const char *type;
    bool extra; // one of the extra types, else linked for the catalogue
};

// A constant 0.5 into the string input; the compensation inputs stay open.
TestSynth make_graph(const Entry &e, t_module **made)
{
    return TestSynth(
        [e, made](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 0.5f).c_str());
            *made = e.extra ? g.addType("dut", e.type, "")
                            : g.add("dut", findLinkedCreator(e.type), true, "");
            // A failed creation leaves the source unconnected, and the test's own null check then
            // reports it.
            if (*made != nullptr)
                g.connect("one", 1, "dut", 1, false);
            return true;
        });
}
} // namespace

TEST(GuitarSoundboardGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    for (const Entry &e : {Entry{"guitar_soundboard", false}, Entry{"guitar_soundboard_ht3", true}})
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, "guitar_soundboard");
        t_message size{};
        size.kind = MESSAGE_MIDI_INT;
        size.id = 1;
        // A lone module starts at size 2, so a 0 found in the second graph must have come from the
        // text.
        size.value.i = 0; // "Extra Small"
        dut->set_parameter(dut, &size);
        bool finite = true, sounding = false;
        // Eight blocks give 4096 samples, well past the longest line at this size (272), so the
        // output includes sound returned by the lines.
        for (int block = 0; block < 8; ++block)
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

        const std::string text = graph_state_text(first);
        EXPECT_NE(text.find("guitar_soundboard dut"), std::string::npos) << text;
        EXPECT_NE(text.find(" size                       0\n"), std::string::npos) << text;
        t_module *copy = nullptr;
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(graph_state_text(second), text) << e.type;
        t_message reply{};
        // reply starts zeroed, so the value check alone would also pass without an answer; the
        // return code 0 is what shows that the query was answered.
        ASSERT_EQ(copy->get_parameter(copy, 1, &reply), 0) << e.type;
        EXPECT_EQ(reply.value.i, 0) << e.type;
    }
}
