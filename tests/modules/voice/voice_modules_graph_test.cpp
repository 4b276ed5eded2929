// The class-based voice types created by name in a graph: finite output and their state text.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The values are pairs of parameter id and value. The test sends them to the first module and
// expects to query the same numbers from the restored copy, so pick values that the parameter
// stores unchanged.
struct Entry
{
    const char *type;
    bool catalogue; // created through the catalogue's creator, else through the extra types
    std::vector<std::pair<int, float>> values;
};

// A constant 1 into every input of the module under test, each output into a sink of its own
// (outputs without a wire share one scratch buffer).
TestSynth make_graph(const Entry &e, t_module **made)
{
    // The entry is captured by copy, but the module pointer is written through the caller's
    // address, so the caller's variable must still exist when this function runs.
    return TestSynth(
        [e, made](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = e.catalogue ? g.add("dut", findLinkedCreator(e.type), true, "")
                                : g.addType("dut", e.type, "");
            // Ports count from 1. If creation failed, the pointer is null, both loops are skipped
            // and the caller's null check reports the failing type.
            for (int port = 1; *made != nullptr && port <= (*made)->num_inputs; ++port)
                g.connect("one", 1, "dut", port, false);
            for (int port = 1; *made != nullptr && port <= (*made)->num_outputs; ++port)
            {
                const std::string sink = "sink" + std::to_string(port);
                g.addType(sink.c_str(), "test_node", node_args(1, 1).c_str());
                g.connect("dut", port, sink.c_str(), 1, false);
            }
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

TEST(VoiceModulesGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"direct_sync_lfo", false, {{6, 300.0f}, {3, 5.0f}, {8, 0.25f}}},
        {"qm3_voltage_vibrato", false, {{1, 0.01f}, {3, 6.0f}, {4, 0.1f}, {5, 0.05f}}},
        {"vd_stereo_lfo", true, {{1, 2.0f}, {2, 7.0f}, {6, 0.0f}, {9, 0.5f}}},
        {"harvane_custom_lfo",
         false,
         {{1, 3.0f}, {2, 9.0f}, {7, 0.3f}}}, // a ramp: input 2 doubles it
        {"direct_delay_fade_envelope", false, {{1, 0.001f}, {2, 0.02f}}},
        {"repeating_gate_signal", false, {}},
        {"opv2_filter_env", false, {{1, 0.05f}, {2, 0.2f}, {3, 1.5f}, {4, 1.0f}}},
        {"harvane_noise_source", false, {{4, 3.0f}, {5, 2000.0f}, {9, 2.0f}, {12, 0.5f}}},
        {"harvane_pitch_module", false, {{1, 0.5f}, {3, 0.05f}, {5, 7.0f}}},
        {"mallet_pitch_modulator", false, {{4, 1.0f}, {5, 0.05f}, {10, -0.5f}, {11, 0.02f}}},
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
        // Movement is measured against the first sample of the same block, so a value that merely
        // steps between blocks does not count. One moving output is enough, while a single
        // non-finite sample on any output fails. Twenty blocks of 512 samples cover about 0.23 s.
        bool finite = true, moving = false;
        for (int block = 0; block < 20; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                {
                    const float v = module_output(dut, port)[i];
                    finite = finite && isfinite(v);
                    moving = moving || (v != module_output(dut, port)[0]);
                }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_TRUE(moving) << e.type;

        // The text is taken after rendering, whereas the copy is never rendered. Equal texts
        // therefore also require that rendering leaves nothing in the saved state that reading it
        // back would not reproduce.
        const std::string text = save(first);
        t_module *copy = nullptr;
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
        // Comparing texts would miss a parameter that is absent from both of them, so the sent
        // values are also queried from the copy, which received them through the text alone.
        for (const auto &[id, value] : e.values)
        {
            t_message reply{};
            // A result other than 0 ends the test here, because the reply would then hold no value
            // worth comparing.
            ASSERT_EQ(module_query_parameter(copy, id, &reply), 0) << e.type << " " << id;
            EXPECT_FLOAT_EQ(reply.value.f, value) << e.type << " " << id;
        }
    }
}
