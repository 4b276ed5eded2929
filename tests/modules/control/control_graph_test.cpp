// The catalogue's switch, selector, logic and meter types inside a graph: created by their
// catalogue names through SimpleSynth::add, rendered, and their state text carried into a second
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

// One row of the test's table. The catalogue name goes to findLinkedCreator, while the stored name
// is what the module must carry in type_name and in the saved state text. The two can differ:
// "and" is stored as "logical_and".
struct Entry
{
    const char *catalogue, *stored, *arguments;
    int id; // a parameter set before saving (MIDI integer 1), or 0 for none
};

// A constant 0.5 into every input of the module under test.
TestSynth make_graph(const Entry &e, t_module **made)
{
    // The builder lambda copies the row but keeps only the address of the caller's module pointer,
    // so that variable must still exist when the graph is built.
    return TestSynth(
        [e, made](TestSynth &g)
        {
            g.addType("half", "test_node", node_args(0, 1, 0.5f).c_str());
            *made = g.add("dut", findLinkedCreator(e.catalogue), true, e.arguments);
            // Ports count from 1. A null module skips the wiring, so a failed creation is left for
            // the test's ASSERT_NE to report.
            for (int port = 1; *made != nullptr && port <= (*made)->num_inputs; ++port)
                g.connect("half", 1, "dut", port, false);
            return true;
        });
}

} // namespace

TEST(ControlGraph, EachTypeIsCreatedByNameRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"and", "logical_and", "", 0},      {"or", "logical_or", "", 0},
        {"nand", "logical_nand", "", 0},    {"nor", "logical_nor", "", 0},
        {"not", "logical_not", "", 0},      {"xor", "logical_xor", "", 0},
        {"less", "logical_less", "", 0},    {"toggle", "toggle", "", 0},
        {"on_off", "on_off", "", 1},        {"on_off2", "on_off2", "", 2},
        {"on_off3", "on_off3", "", 3},      {"on_off4", "on_off4", "", 4},
        {"selector2", "selector2", "2", 1}, {"selector3", "selector3", "3", 1},
        {"selector4", "selector4", "4", 1}, {"level", "level", "", 0},
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.catalogue;
        EXPECT_STREQ(dut->type_name, e.stored);
        t_message message{};
        message.kind = MESSAGE_MIDI_INT;
        message.id = e.id;
        message.value.i = 1;
        // Rows with id 0 have no parameter to set, so the prepared message is dropped and those
        // modules are saved as created.
        if (e.id != 0)
            dut->set_parameter(dut, &message);
        // One flag gathers 4 blocks of 512 samples over every output, giving a single result per
        // type instead of one per sample.
        bool finite = true;
        for (int block = 0; block < 4; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                    finite = finite && isfinite(module_output(dut, port)[i]);
        }
        EXPECT_TRUE(finite) << e.catalogue;

        const std::string text = graph_state_text(first);
        EXPECT_NE(text.find(std::string(e.stored) + " dut version"), std::string::npos) << text;
        t_module *copy = nullptr;
        // The parameter is not set on this second graph. Its state can match only if reading the
        // text carries the value over.
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(graph_state_text(second), text) << e.catalogue;
        if (e.id == 0)
            continue;
        // The saved text alone could agree while the module answers differently, so the value is
        // also read back through get_parameter, where 0 means found.
        t_message reply{};
        ASSERT_EQ(copy->get_parameter(copy, e.id, &reply), 0) << e.catalogue;
        EXPECT_EQ(reply.value.i, 1) << e.catalogue;
    }
}
