// The soundboard and the pick-up inside a graph: created by type name through SimpleSynth::add
// from the catalogue's links, fed a step, rendered, and their state text carried into a second
// graph.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>

namespace
{
// The lambda keeps `type`, `arguments` and `made` as plain pointers, so what they point to must
// live until it has run. The tests read `*made` only after setup.
TestSynth make_graph(const char *type, const char *arguments, t_module **made)
{
    return TestSynth(
        [type, arguments, made](TestSynth &g)
        {
            // A constant 0.3 from the first sample on is a step for a module that starts at rest.
            g.addType("step", "test_node", node_args(0, 1, 0.3f).c_str());
            *made = g.add("dut", findLinkedCreator(type), true, arguments);
            // A module that could not be created is left unconnected and the build still succeeds,
            // so the test's own check can name the type.
            if (*made != nullptr)
                g.connect("step", 1, "dut", 1, false);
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

TEST(ModalEffectsGraph, EachIsCreatedByNameRendersFiniteAndRoundTripsItsState)
{
    const struct
    {
        const char *type, *arguments;
    } entries[] = {{"soundboard", ""}, {"pick_up", "0 1 1 1 "}};
    for (const auto &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e.type, e.arguments, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        bool finite = true;
        float peak = 0.0f;
        for (int block = 0; block < 4; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            // Outputs are numbered from 1, so the last one is num_outputs itself.
            for (int k = 1; k <= dut->num_outputs; ++k)
                for (int i = 0; i < 512; ++i)
                {
                    // Gathered in a flag because fmaxf drops NaN: the peak alone would hide a
                    // broken sample.
                    finite = finite && isfinite(module_output(dut, k)[i]);
                    peak = fmaxf(peak, fabsf(module_output(dut, k)[i]));
                }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_GT(peak, 1e-3f) << e.type;

        const std::string text = save(first);
        EXPECT_NE(text.find(e.type), std::string::npos) << text;
        t_module *copy = nullptr;
        TestSynth second = make_graph(e.type, e.arguments, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        // The second graph is loaded without being rendered, and must give the same text as the
        // first did after its four blocks.
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
    }
}
