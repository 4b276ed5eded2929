// The chord types of the synth-graph interface inside a graph: created by type name from its
// extra types, fed a chord and a trigger, rendered, and their state text carried into a second
// graph unchanged.
#include "modular/MidiEventList.h"
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// Builds a graph around one module named dut, moves one choice away from its default, runs a block
// of notes through it and saves the graph as text. A second graph built the same way reads that
// text and must give back the same text and the same choice. Each table entry takes this whole
// path, and graph_with hands the module's pointer out through the builder that TestSynth is given.
struct Entry
{
    const char *type;
    int id;    // a choice set away from its default before saving
    int value; // its index
};

TestSynth graph_with(const Entry &e, t_module **made)
{
    return TestSynth(
        [e, made](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            *made = g.addType("dut", e.type, "");
            return *made != nullptr;
        });
}
} // namespace

TEST(ChordTypesGraph, EachTypeIsCreatedByNameProcessesABlockAndRoundTrips)
{
    const Entry entries[] = {
        {"frelk_auto_chord", 100, 1},
        {"frelk_auto_chord_immediate_refresh", 101, 3},
        {"frelk_2_chord_detector", 100, 1},
        {"frelk_2_frelkmer", 11, 1},
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = graph_with(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        EXPECT_EQ(dut->num_inputs, 1);
        EXPECT_EQ(dut->num_outputs, 1);
        send_midi_value(dut, e.id, e.value);
        MidiEventList *in = module_input_events(dut, 1);
        ASSERT_NE(in, nullptr) << e.type << ": input 1 is an event port";
        in->add(10, 0x90, 48, 100);
        in->add(11, 0x90, 52, 100);
        in->add(12, 0x90, 55, 100);
        // No release has been sent, so 48, 52 and 55, a major triad, are still held when this low
        // note comes eight samples after the last of them.
        in->add(20, 0x90, 30, 100);
        dut->process(dut, 512);
        EXPECT_GT(module_output_events(dut, 1)->size(), 0) << e.type;

        const std::string text = graph_state_text(first);
        // The space ends the type name, so "frelk_auto_chord dut" is not found in
        // "frelk_auto_chord_immediate_refresh dut".
        EXPECT_NE(text.find(std::string(e.type) + " dut"), std::string::npos) << text;
        EXPECT_EQ(text.find("DisplayString0"), std::string::npos) << "displays are not saved";
        t_module *copy = nullptr;
        TestSynth second = graph_with(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in_text(text);
        module_read_state_unnamed(second.root(), &in_text);
        EXPECT_EQ(graph_state_text(second), text) << e.type;
        // Equal texts alone would not reveal a choice that both left out, so the copy is asked for
        // the value too.
        t_message reply{};
        ASSERT_EQ(module_query_parameter(copy, e.id, &reply), 0) << e.type;
        EXPECT_EQ(reply.value.f, (float)e.value) << e.type;
    }
}
