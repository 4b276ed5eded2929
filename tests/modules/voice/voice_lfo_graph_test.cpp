// The class-based LFO types created by name in a graph: finite output and their state text.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Entry
{
    const char *type;
    bool catalogue; // created through the catalogue's creator, else through the extra types
    // Parameter id and value; the test sends these to the first graph and looks for them in the
    // second.
    std::vector<std::pair<int, float>> values;
};

// A constant 1 into every input of the module under test.
TestSynth make_graph(const Entry &e, t_module **made)
{
    // The builder runs during setup, after this function has returned, so it keeps its own copy of
    // the entry. `made` is filled at that time too and stays null until then.
    return TestSynth(
        [e, made](TestSynth &g)
        {
            // Must come before the types are added, since they are looked up by name.
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = e.catalogue ? g.add("dut", findLinkedCreator(e.type), true, "")
                                : g.addType("dut", e.type, "");
            // Ports count from 1. If creation failed the loop is skipped, so the test can report
            // the null pointer instead of crashing here.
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

TEST(VoiceLfoGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"direct_sync_lfo", false, {{6, 300.0f}, {3, 5.0f}, {8, 0.25f}}},
        {"qm3_voltage_vibrato", false, {{1, 0.01f}, {3, 6.0f}, {4, 0.1f}, {5, 0.05f}}},
        {"vd_stereo_lfo", true, {{1, 2.0f}, {2, 7.0f}, {6, 0.0f}, {9, 0.5f}}},
        {"harvane_custom_lfo", false, {{1, 6.0f}, {2, 9.0f}, {7, 0.3f}}},
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1))
            << e.type;
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        for (const auto &[id, value] : e.values)
            send_plain_value(dut, id, value);
        bool finite = true, moving = false;
        for (int block = 0; block < 20; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                {
                    const float v = module_output(dut, port)[i];
                    finite = finite && isfinite(v);
                    // Compares with the first sample of the same block and port, so a value that
                    // steps just between blocks does not count as moving. One moving output is
                    // enough, while all of them must be finite.
                    moving = moving || (v != module_output(dut, port)[0]);
                }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_TRUE(moving) << e.type;

        const std::string text = save(first);
        t_module *copy = nullptr;
        TestSynth second = make_graph(e, &copy);
        // The graph has to be built before the state is read, because the text is read into its
        // existing modules.
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        // The second graph has rendered nothing, so equal text means that the state comes back
        // from the text alone.
        EXPECT_EQ(save(second), text) << e.type;
        // Equal texts could both lack a parameter, so the values are also checked against the
        // table.
        for (const auto &[id, value] : e.values)
        {
            t_message reply{};
            ASSERT_EQ(module_query_parameter(copy, id, &reply), 0) << e.type << " " << id;
            EXPECT_FLOAT_EQ(reply.value.f, value) << e.type << " " << id;
        }
    }
}
