// The chord family's MIDI modules inside a graph, created by type name through SimpleSynth::add
// (the catalogue's links or the synth-graph interface's types) and fed from the graph's MIDI bus.
// Their round trip of state text is in the MIDI graph test's table.
#include "modular/midi_bus.h"
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <set>
#include <sstream>
#include <string>

namespace
{
struct Bus
{
    t_midi_bus *bus = midi_bus_new();
    ~Bus() { midi_bus_free(bus); }
};

const int sinkWidth = 14; // inputs per sink node

// What reaches the sink from output port of the module under test.
const float *sunk(TestSynth &g, int port)
{
    t_module *sink = g.findModule(("sink" + std::to_string((port - 1) / sinkWidth)).c_str());
    return sink != nullptr ? module_input_buffer(sink, (port - 1) % sinkWidth + 1) : nullptr;
}

// MIDI inputs come from a "midi_raw_input", signal inputs from a constant 1; every output feeds
// a sink.
TestSynth make_graph(const char *type, t_module **made)
{
    return TestSynth(
        [type, made](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            g.addType("raw", "midi_raw_input", "");
            module_creator linked = findLinkedCreator(type);
            *made = linked != nullptr ? g.add("dut", linked, true, "") : g.addType("dut", type, "");
            if (*made == nullptr)
                return true;
            for (int port = 1; port <= (*made)->num_inputs; ++port)
                g.connect((*made)->inputs[port - 1]->event != 0 ? "raw" : "one", 1, "dut", port,
                          false);
            const int outputs = (*made)->num_outputs;
            for (int k = 0; k * sinkWidth < outputs; ++k)
            {
                const int width =
                    outputs - k * sinkWidth < sinkWidth ? outputs - k * sinkWidth : sinkWidth;
                const std::string name = "sink" + std::to_string(k);
                g.addType(name.c_str(), "test_node", node_args(width, 0).c_str());
                for (int i = 1; i <= width; ++i)
                    g.connect("dut", k * sinkWidth + i, name.c_str(), i, false);
            }
            return true;
        });
}

} // namespace

// The MIDI-to-control module writes an output only in the blocks around a change, so the graph
// must give each output a buffer of its own and leave it alone between blocks; a graph reset
// clears the buffers, and the module writes every output again in the next block.
TEST(ChordMidiGraph, MidiToCvOutputsKeepTheirOwnSamplesBetweenBlocksAndAfterAReset)
{
    Bus midi;
    t_module *cv = nullptr;
    TestSynth g = make_graph("frelk_midi_to_cv", &cv);
    ASSERT_TRUE(g.setup(nullptr, nullptr, nullptr, nullptr, 44100, midi.bus, nullptr, 4, 1));
    ASSERT_NE(cv, nullptr);
    std::set<const float *> buffers;
    for (int port = 1; port <= 42; ++port)
        buffers.insert(module_output(cv, port));
    EXPECT_EQ(buffers.size(), 42u);

    midi.bus->events.add(0, 0x92, 57, 127); // string 2, fret 2
    midi.bus->events.add(0, 0xB6, 40, 0);   // string 2 unmuted
    const float pitch = -3.0f / 12.0f + 0.0033333334f, velocity = 1.0f;
    ASSERT_NE(sunk(g, 42), nullptr);
    for (int block = 0; block < 6; ++block)
    {
        if (block == 4)
            g.reset();
        g.render(midi.bus, nullptr, 512, nullptr);
        midi.bus->events.clear();
        for (int i : {0, 511})
        {
            EXPECT_FLOAT_EQ(sunk(g, 7 * 2 + 5)[i], pitch) << block;
            EXPECT_FLOAT_EQ(sunk(g, 7 * 2 + 7)[i], velocity) << block;
            EXPECT_EQ(sunk(g, 7 * 2 + 2)[i], 1.0f) << block;
            EXPECT_EQ(sunk(g, 36)[i], 1.0f) << block << ": palm mute off";
        }
    }
}
