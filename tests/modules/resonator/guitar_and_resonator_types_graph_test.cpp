// The guitar's audio types and the resonator-side types inside a graph: created by type name
// from the synth-graph interface's extra types, rendered with finite output, and their state text
// carried into a second graph unchanged.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>

namespace
{
// One module type to test, with the arguments it is created with.
struct Entry
{
    const char *type;
    const char *arguments;
    int id;      // a parameter set away from its default before saving; 0 for none
    float value; // its plain value
};

// The returned graph is not built yet: the function passed in here fills *made during setup, so
// that pointer must still be valid then and is meaningful only afterwards.
TestSynth graph_with(const Entry &e, t_module **made)
{
    // The entry is captured by value because the function runs after graph_with has returned, and
    // a caller may have passed a temporary.
    return TestSynth(
        [e, made](TestSynth &g)
        {
            // Has to come before addType, which looks up these types by name.
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = g.addType("dut", e.type, e.arguments);
            // One source feeds every input, with ports counted from 1. If the type could not be
            // created the loop is skipped, and the null pointer is left for the test to report by
            // name.
            for (int port = 1; *made != nullptr && port <= (*made)->num_inputs; ++port)
                g.connect("one", 1, "dut", port, false);
            return true;
        });
}
} // namespace

TEST(GuitarAndResonatorTypesGraph, EachTypeIsCreatedByNameRendersFiniteOutputAndRoundTrips)
{
    const Entry entries[] = {
        {"frelk2_low_cut", "", 1, 40.0f},
        {"frelk_slow_rms", "", 0, 0.0f},
        {"frelk_string_mixer", "", 7, 6.0f},
        {"frelk_2_string_mixer", "", 6, 2.0f},
        {"frelk_side_chain_mixer", "4 ", 1, 0.5f},
        {"mallet_noise_source", "", 6, 5000.0f},
        {"mirdel_filter", "", 2, 3.0f},
        {"harvane_stereo_amp", "", 2, 0.25f},
        {"res_mixer", "", 0, 0.0f},
        {"res_2_input_mod", "", 0, 0.0f},
        {"frelk_tone_modulation_amount", "", 1, 0.5f},
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = graph_with(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        // Sent before rendering, so the audio is checked with the changed value in use.
        if (e.id != 0)
            send_plain_value(dut, e.id, e.value);
        // Gathers the result over 8 x 512 frames of every output, so a bad type fails once and not
        // once per sample.
        bool finite = true;
        for (int block = 0; block < 8; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                    finite = finite && isfinite(module_output(dut, port)[i]);
        }
        EXPECT_TRUE(finite) << e.type;

        const std::string text = graph_state_text(first);
        // Without this, two texts that both left the module out would compare equal.
        EXPECT_NE(text.find("dut version"), std::string::npos) << text;
        t_module *copy = nullptr;
        // Built the same way but left at its defaults, so the changed value can reach it only
        // through the text.
        TestSynth second = graph_with(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(graph_state_text(second), text) << e.type;
        if (e.id != 0)
        {
            // Asks the module itself, because equal texts alone would not show a parameter that is
            // never written to them.
            t_message reply{};
            ASSERT_EQ(module_query_parameter(copy, e.id, &reply), 0) << e.type;
            EXPECT_FLOAT_EQ(reply.value.f, e.value) << e.type;
        }
    }
}

TEST(GuitarAndResonatorTypesGraph, SecondStringMixerClassKeepsTheRefusedNameForTheFirst)
{
    t_module *dut = nullptr;
    TestSynth g = graph_with({"frelk_string_mixer", "", 0, 0.0f}, &dut);
    ASSERT_TRUE(g.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(dut, nullptr);
    // The input count tells the two classes apart: 6 for the first and 7 for the second.
    EXPECT_EQ(dut->num_inputs, 6);
    // The lookup works only after setup, since the types are registered while the graph is being
    // built.
    CModuleType *second = g.repository.findModuleType("frelk_2_string_mixer");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->inputCount(), 7u);
    EXPECT_EQ(g.repository.findModuleType("frelk_string_mixer")->inputCount(), 6u);
}
