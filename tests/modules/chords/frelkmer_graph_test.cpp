// The chord-stroke types inside a graph: created by type name (the catalogue's link, the
// synth-graph interface's extra types), rendered, and their state text carried into a second
// graph.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// Takes each chord-stroke type through creation, one rendered block and a save, then loads the
// text into a second graph and compares both the text and the speed. make_graph builds both
// graphs, so the text meets the same single module fm. The pointer it writes points into the
// returned graph, which must stay alive while the module is used.
TestSynth make_graph(const char *type, bool extra, t_module **made)
{
    return TestSynth(
        [type, extra, made](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            *made =
                extra ? g.addType("fm", type, "") : g.add("fm", findLinkedCreator(type), true, "");
            return *made != nullptr;
        });
}
} // namespace

TEST(FrelkmerGraph, EachTypeIsCreatedRendersAndRoundTripsItsState)
{
    const struct
    {
        const char *type;
        // True finds the type by name in the graph's repository, false takes its creator from the
        // catalogue's link.
        bool extra;
    } types[] = {{"frelk_frelkmer", false},
                 {"frelk_frelkmer_ht4", true},
                 {"frelk_frelkmer_ht4_zanu", true},
                 {"frelk_frelkmer_ht4_quendral", true}};
    for (const auto &e : types)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e.type, e.extra, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        EXPECT_EQ(dut->num_inputs, 1);
        EXPECT_EQ(dut->num_outputs, 1);
        t_message speed{};
        speed.kind = MESSAGE_VALUE;
        speed.id = 1; // "frelk_speed"
        speed.value.f = 0.75f;
        dut->set_parameter(dut, &speed);
        first.render(nullptr, nullptr, 512, nullptr);

        const std::string text = graph_state_text(first);
        EXPECT_NE(text.find(std::string(e.type) + " fm"), std::string::npos) << text;
        // Two texts that both lacked the parameter would still compare equal below, so its name is
        // looked for first.
        EXPECT_NE(text.find("frelk_speed"), std::string::npos) << text;
        t_module *copy = nullptr;
        TestSynth second = make_graph(e.type, e.extra, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(graph_state_text(second), text) << e.type;
        t_message reply{};
        ASSERT_EQ(copy->get_parameter(copy, 1, &reply), 0) << e.type;
        // The value set as 0.75 is answered on the 0 to 127 scale as 95.25; the tolerance lets the
        // whole step 95 pass and refuses 96.
        EXPECT_NEAR(reply.value.f, 0.75f * 127.0f, 0.6f) << e.type;
    }
}
