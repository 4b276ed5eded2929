// The organ and the flute inside a graph: created by type name through SimpleSynth::add from the
// catalogue's links, blown with a gate, a pressure and a pitch, rendered, and their state text
// carried into a second graph.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>

namespace
{
// The callback captures both pointers by value and stores the new module through made, so the
// caller's variable has to stay alive until the callback has run.
TestSynth make_graph(const char *type, t_module **made)
{
    return TestSynth(
        [type, made](TestSynth &g)
        {
            g.addType("gate", "test_node", node_args(0, 1, 1.0f).c_str());
            g.addType("pressure", "test_node", node_args(0, 1, 1.0f).c_str());
            g.addType("pitch", "test_node", node_args(0, 1, 0.0f).c_str());
            *made = g.add("dut", findLinkedCreator(type), true, "");
            // A failed creation leaves null in *made and still returns true; the caller's
            // ASSERT_NE then reports it together with the type name.
            if (*made != nullptr)
            {
                g.connect("gate", 1, "dut", 1, false);
                g.connect("pressure", 1, "dut", 2, false);
                g.connect("pitch", 1, "dut", 3, false);
            }
            return true;
        });
}

} // namespace

TEST(WindPipesGraph, OrganAndFluteSoundInAGraphAndRoundTripTheirState)
{
    for (const char *type : {"organ", "flute_resonator"})
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(type, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << type;
        EXPECT_STREQ(dut->type_name, type);
        // The labium is moved before rendering and before the state is taken, so the saved text
        // holds a setting that a new module would not have by itself.
        t_message message{};
        message.kind = MESSAGE_MIDI_INT;
        message.id = 4; // labium
        message.value.i = 80;
        dut->set_parameter(dut, &message);
        bool finite = true, sounding = false;
        // 20 blocks of 512 are 10240 samples, about 0.23 s at 44100 Hz. One non-zero sample is
        // enough for sounding, while a single NaN or infinity clears finite for good.
        for (int block = 0; block < 20; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int i = 0; i < 512; ++i)
            {
                finite = finite && isfinite(module_output(dut, 1)[i]);
                sounding = sounding || module_output(dut, 1)[i] != 0.0f;
            }
        }
        EXPECT_TRUE(finite) << type;
        EXPECT_TRUE(sounding) << type;

        const std::string text = graph_state_text(first);
        EXPECT_NE(text.find(" labium_position 0.000"), std::string::npos) << text;
        t_module *copy = nullptr;
        // The second graph has the same nodes and links, but its labium is left alone, so a match
        // can come only from the state text.
        TestSynth second = make_graph(type, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(graph_state_text(second), text) << type;
        t_message reply{}, expected{};
        ASSERT_EQ(copy->get_parameter(copy, 4, &reply), 0);
        ASSERT_EQ(dut->get_parameter(dut, 4, &expected), 0);
        EXPECT_EQ(reply.value.i, expected.value.i) << type;
        // Without this check, a set_parameter that did nothing would pass too, because both
        // modules would report the same default.
        EXPECT_NE(reply.value.i, 63) << type; // not the default
    }
}
