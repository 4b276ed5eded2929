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
TestSynth brass_graph(t_module **made)
{
    return TestSynth(
        [made](TestSynth &g)
        {
            g.addType("gate", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = g.add("dut", findLinkedCreator("brass"), true, "");
            if (*made != nullptr)
                g.connect("gate", 1, "dut", 3, false);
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

TEST(BrassGraph, CreatedByNameRendersFiniteAndRoundTripsItsState)
{
    t_module *dut = nullptr;
    TestSynth first = brass_graph(&dut);
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(dut, nullptr);
    EXPECT_STREQ(dut->type_name, "brass");
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = 33; // noise_gain
    message.value.f = 2.5f;
    dut->set_parameter(dut, &message);
    bool finite = true;
    for (int block = 0; block < 8; ++block)
    {
        first.render(nullptr, nullptr, 512, nullptr);
        for (int i = 0; i < 512; ++i)
            finite =
                finite && isfinite(module_output(dut, 1)[i]) && isfinite(module_output(dut, 2)[i]);
    }
    EXPECT_TRUE(finite);

    const std::string text = save(first);
    EXPECT_NE(text.find("brass dut"), std::string::npos) << text;
    EXPECT_NE(text.find(" noise_gain 2.5"), std::string::npos) << text;
    t_module *copy = nullptr;
    TestSynth second = brass_graph(&copy);
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    std::istringstream in(text);
    module_read_state_unnamed(second.root(), &in);
    EXPECT_EQ(save(second), text);
}
