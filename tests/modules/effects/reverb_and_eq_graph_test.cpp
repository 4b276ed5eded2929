// The reverberator (by its catalogue name) and the three-band effect equaliser (by its factory)
// inside a graph: created through SimpleSynth::add, rendered, and their state text carried into a
// second graph.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/catalogue/creator_links.h"
#include "modules/effects/EffectEq3.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>

namespace
{
struct Entry
{
    const char *type;
    module_creator creator;
    int id; // a parameter set away from its default before saving
    float value;
};

// A 0.5 into every input of the module under test, and a slow sine on top of it.
TestSynth make_graph(const Entry &e, t_module **made)
{
    // The lambda copies e and made, so it may run after this function has returned, but the
    // pointer that made refers to must still be alive then.
    return TestSynth(
        [e, made](TestSynth &g)
        {
            g.addType("one", "test_node", node_args(0, 1, 0.5f).c_str());
            *made = g.add("dut", e.creator, true, "");
            // Ports count from 1. A failed add skips the wiring and still returns true, which
            // leaves the null module to the caller's own assertion.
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

TEST(ReverbAndEqGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"reverberator", findLinkedCreator("reverberator"), 2, 100.0f},
        {"effect_eq_3", create_standard_module<EffectEq3>, 1, 100.0f},
    };
    for (const Entry &e : entries)
    {
        // The catalogue lookup can come back null, so this has to precede building the graph.
        ASSERT_NE(e.creator, nullptr) << e.type;
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        t_message message{};
        message.kind = MESSAGE_MIDI_FLOAT;
        message.id = e.id;
        message.value.f = e.value;
        dut->set_parameter(dut, &message);
        // Each flag can flip only once over the 8 x 512 frames: one bad sample clears finite,
        // while a single nonzero one sets sounding, so a silent start is no failure.
        bool finite = true, sounding = false;
        for (int block = 0; block < 8; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            // Outputs are scanned after each render because the next block fills the same indices
            // 0 to 511.
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                {
                    finite = finite && isfinite(module_output(dut, port)[i]);
                    sounding = sounding || module_output(dut, port)[i] != 0.0f;
                }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_TRUE(sounding) << e.type;

        const std::string text = save(first);
        // Finding the module's entry keeps the later text comparison from passing on two states
        // that both lack it.
        EXPECT_NE(text.find(std::string(e.type) + " dut version"), std::string::npos) << text;
        t_module *copy = nullptr;
        // The second graph has the same names but never receives the set message, so the value can
        // reach its module only through the text.
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
        t_message reply{};
        // Equal texts would not reveal a parameter missing from both, so the restored module is
        // asked directly. Its reply may be an integer or a float, and 100 is exact in either.
        ASSERT_EQ(copy->get_parameter(copy, e.id, &reply), 0) << e.type;
        EXPECT_EQ(reply.kind == MESSAGE_MIDI_INT ? (float)reply.value.i : reply.value.f, e.value)
            << e.type;
    }
}
