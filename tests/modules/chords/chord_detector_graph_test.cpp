// The chord detector inside a graph: created by its catalogue name, rendered, and its state text
// carried into a second graph, display values left out.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// The builder hands the module back through made, so the variable it points to must outlive the
// building. A null module makes the builder return false.
TestSynth make_graph(t_module **made)
{
    return TestSynth(
        [made](TestSynth &g)
        {
            *made = g.add("cd", findLinkedCreator("frelk_chord_detector"), true, "");
            return *made != nullptr;
        });
}
} // namespace

TEST(ChordDetectorGraph, CreatedByNameRendersAndRoundTripsItsState)
{
    t_module *dut = nullptr;
    TestSynth first = make_graph(&dut);
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(dut, nullptr);
    EXPECT_STREQ(dut->type_name, "frelk_chord_detector");
    EXPECT_EQ(dut->num_inputs, 1);
    EXPECT_EQ(dut->num_outputs, 1);
    // The mode goes in as an integer message, yet the read-back at the end of the test finds it as
    // a float in value.f.
    t_message mode{};
    mode.kind = MESSAGE_MIDI_INT;
    mode.id = 4; // "chord_mode"
    mode.value.i = 3;
    dut->set_parameter(dut, &mode);
    first.render(nullptr, nullptr, 512, nullptr);

    const std::string text = graph_state_text(first);
    EXPECT_NE(text.find("frelk_chord_detector cd"), std::string::npos) << text;
    EXPECT_NE(text.find("chord_mode"), std::string::npos) << text;
    EXPECT_EQ(text.find("DisplayString0"), std::string::npos) << "displays are not saved";
    // The same builder names the node "cd" again, matching the "frelk_chord_detector cd" entry in
    // the saved text.
    t_module *copy = nullptr;
    TestSynth second = make_graph(&copy);
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    std::istringstream in(text);
    module_read_state_unnamed(second.root(), &in);
    // Comparing the whole text covers every saved parameter, while the query below asks the copied
    // module itself for parameter 4, where a return of 0 means success.
    EXPECT_EQ(graph_state_text(second), text);
    t_message reply{};
    ASSERT_EQ(copy->get_parameter(copy, 4, &reply), 0);
    EXPECT_EQ(reply.value.f, 3.0f);
}
