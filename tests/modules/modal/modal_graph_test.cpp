// The struck shapes inside a graph: created by type name through SimpleSynth::add from the
// catalogue's links, struck by a step of force, rendered, and their state text carried into a
// second graph.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string.h>
#include <string>

namespace
{
// The gate into input 1 and the force into input 2, both a constant 1 (the step strikes the bank),
// nothing into the pitch.
TestSynth make_graph(const char *type, const char *arguments, t_module **made)
{
    return TestSynth(
        [type, arguments, made](TestSynth &g)
        {
            g.addType("gate", "test_node", node_args(0, 1, 1.0f).c_str());
            g.addType("force", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = g.add("dut", findLinkedCreator(type), true, arguments);
            if (*made == nullptr)
                return true;
            g.connect("gate", 1, "dut", 1, false);
            g.connect("force", 1, "dut", 2, false);
            return true;
        });
}

std::string save(TestSynth &s)
{
    std::ostringstream out;
    module_write_state_top(s.root(), &out);
    return out.str();
}

void set_midi(t_module *m, int id, int value)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = id;
    message.value.i = value;
    m->set_parameter(m, &message);
}
} // namespace

TEST(ModalGraph, EachShapeIsCreatedByNameRingsFiniteAndRoundTripsItsState)
{
    const struct
    {
        const char *type, *arguments;
    } entries[] = {
        {"beam", "1.2 261.62 10 25 0.3 0.3 "},
        {"marimba", "1 261.62 10 11 0.2 0.2 "},
        {"string", "1 261.62 10 0 11 0.2 0.2 "},
        {"plate", "1.2 1 261.62 10 25 0.3 0.3 0.5 0.6 "},
        {"membrane", "1.2 1 261.62 10 25 0.3 0.3 0.5 0.6 "},
        {"fork", ""},
    };
    for (const auto &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e.type, e.arguments, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, strcmp(e.type, "fork") == 0 ? "fork" : "multi_mode") << e.type;
        set_midi(dut, 4, 40);
        set_midi(dut, 1, 100);
        bool finite = true;
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int i = 0; i < 512; ++i)
            {
                finite = finite && isfinite(module_output(dut, 1)[i]);
                peak = fmaxf(peak, fabsf(module_output(dut, 1)[i]));
            }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_GT(peak, 1e-5f) << e.type;

        const std::string text = save(first);
        EXPECT_NE(text.find(dut->type_name), std::string::npos) << text;
        if (strcmp(e.type, "fork") != 0)
        {
            EXPECT_NE(text.find(" damp_freq    0.25\n"), std::string::npos) << text;
        }
        t_module *copy = nullptr;
        TestSynth second = make_graph(e.type, e.arguments, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
    }
}
