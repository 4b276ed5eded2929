// vd_resonator and vd_reso_col inside a graph: created by type name through the catalogue's link
// for each of their body types, struck by a gate and a force step, rendered, and its state text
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
// A constant 1 into the damper (free), force and gate inputs: the first sample strikes.
TestSynth make_graph(const char *type, t_module **made)
{
    // The builder writes the created module through made, so the caller's pointer has to outlive
    // the building and is read only after setup.
    return TestSynth(
        [type, made](TestSynth &g)
        {
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = g.add("dut", findLinkedCreator(type), true, "0");
            // With no module there is nothing to connect; the null left in made is what the test
            // then fails on.
            if (*made == nullptr)
                return true;
            // Graph inputs count from 1, so these are the rig's in[0], in[1] and in[5]. The gate
            // stays at 1, which gives one rising edge and no second strike.
            for (int input : {1, 2, 6})
                g.connect("one", 1, "dut", input, false);
            return true;
        });
}
} // namespace

TEST(VdBodyGraph, EachBodyTypeIsCreatedByNameRingsFiniteAndRoundTripsItsState)
{
    for (const char *name : {"vd_resonator", "vd_reso_col"})
        for (int type = 0; type <= 8; ++type)
        {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(type));
            t_module *dut = nullptr;
            TestSynth first = make_graph(name, &dut);
            // A failed ASSERT leaves the whole test, so the remaining types and the other module
            // are not tried.
            ASSERT_TRUE(
                first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
            ASSERT_NE(dut, nullptr);
            // The type is set before the first render, so the strike at the first sample already
            // meets the chosen body.
            t_message message{};
            message.kind = MESSAGE_MIDI_INT;
            message.id = 60;
            message.value.i = type;
            dut->set_parameter(dut, &message);
            message.id = 40; // stereo
            message.value.i = 1;
            dut->set_parameter(dut, &message);
            bool finite = true, sounding = false;
            for (int block = 0; block < 4; ++block)
            {
                first.render(nullptr, nullptr, 512, nullptr);
                for (int k = 1; k <= 2; ++k)
                    for (int i = 0; i < 512; ++i)
                    {
                        finite = finite && isfinite(module_output(dut, k)[i]);
                        sounding = sounding || module_output(dut, k)[i] != 0.0f;
                    }
            }
            EXPECT_TRUE(finite);
            EXPECT_TRUE(sounding);

            const std::string text = graph_state_text(first);
            EXPECT_NE(text.find(std::string(name) + " dut"), std::string::npos) << text;
            // The key is padded to 28 characters, and the newline keeps a longer number from
            // matching.
            EXPECT_NE(text.find(" type                        " + std::to_string(type) + "\n"),
                      std::string::npos)
                << text;
            t_module *copy = nullptr;
            // The second graph gets no type message, so a type other than the default can only
            // come from the text.
            TestSynth second = make_graph(name, &copy);
            ASSERT_TRUE(
                second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
            std::istringstream in(text);
            module_read_state_unnamed(second.root(), &in);
            EXPECT_EQ(graph_state_text(second), text);
            t_message reply{};
            // Each type has its button at id 50 + type: type 5 must report 1 at id 55.
            ASSERT_EQ(copy->get_parameter(copy, 50 + type, &reply), 0);
            EXPECT_EQ(reply.value.i, 1);
        }
}
