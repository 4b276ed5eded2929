// The brass model inside a graph: created by type name through the catalogue's link, rendered,
// and its state text carried into a second graph.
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
// The build function keeps a copy of the pointer made, so the variable it points to must still
// exist when the graph is built. It then holds dut, or null if no creator is linked under the name
// brass.
TestSynth brass_graph(t_module **made)
{
    return TestSynth(
        [made](TestSynth &g)
        {
            g.addType("gate", "test_node", node_args(0, 1, 1.0f).c_str());
            g.addType("velocity", "test_node", node_args(0, 1, 0.8f).c_str());
            *made = g.add("dut", findLinkedCreator("brass"), true, "");
            // Without a module there is nothing to connect; the build still succeeds, and the test
            // stops at its own null check.
            if (*made != nullptr)
            {
                g.connect("gate", 1, "dut", 3, false);
                g.connect("velocity", 1, "dut", 2, false);
            }
            return true;
        });
}

} // namespace

TEST(BrassGraph, CreatedByNameSoundsAndRoundTripsItsState)
{
    t_module *dut = nullptr;
    TestSynth first = brass_graph(&dut);
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(dut, nullptr);
    EXPECT_STREQ(dut->type_name, "brass");
    // A value set by hand here must turn up in the saved text and survive the trip into the second
    // graph.
    send_plain_value(dut, 33, 2.5f); // noise_gain
    send_plain_value(dut, 53, 0.0f); // tune the bore by the lips' phase
    send_plain_value(dut, 2, 1.0f);
    // One flag gathers all 20480 frames, so a bad sample gives one failure instead of thousands.
    bool finite = true;
    double energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        first.render(nullptr, nullptr, 512, nullptr);
        for (int i = 0; i < 512; ++i)
        {
            const float y = module_output(dut, 1)[i];
            finite = finite && isfinite(y) && isfinite(module_output(dut, 2)[i]);
            energy += (double)y * y;
        }
    }
    EXPECT_TRUE(finite);
    // This is the root mean square of output 1 alone; passing 0.01 needs a summed energy above
    // 20480 * 0.0001 = 2.048.
    EXPECT_GT(sqrt(energy / (40 * 512)), 0.01) << "a held note sounds";

    const std::string text = graph_state_text(first);
    EXPECT_NE(text.find("brass dut"), std::string::npos) << text;
    EXPECT_NE(text.find(" noise_gain 2.5"), std::string::npos) << text;
    t_module *copy = nullptr;
    // The second graph has the same node names, which lets the text find its modules.
    TestSynth second = brass_graph(&copy);
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    std::istringstream in(text);
    module_read_state_unnamed(second.root(), &in);
    EXPECT_EQ(graph_state_text(second), text);
}
