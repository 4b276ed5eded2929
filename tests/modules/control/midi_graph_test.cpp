// The MIDI module types inside a graph: each created by type name through SimpleSynth::add (from
// the synth-graph interface's types or the catalogue's links), fed from the graph's MIDI bus,
// rendered, and its state text carried into a second graph.
#include "modular/midi_bus.h"
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>

namespace
{
// Drives MIDI modules in small graphs and checks their samples and saved state. The table test
// builds a graph for each entry, sends settings, renders twenty blocks of bus events and saves,
// then loads that text into a fresh graph and compares text and values. The other test follows one
// note through a converter, sample by sample. In both, events go onto the bus before render, and
// the module pointer is used only after setup has succeeded.
struct Entry
{
    const char *type;
    bool linked; // linked for the catalogue, else one of the synth-graph interface's types
    const char *arguments;
    struct
    {
        int id;
        float value;
    } settings[2]; // plain values set away from the defaults before saving; id 0 ends the list
};

// MIDI inputs come from a "midi_raw_input", signal inputs from a constant 1.
TestSynth make_graph(const Entry &e, t_module **made)
{
    // The entry is copied into the builder, but `made` still points at the caller's variable,
    // which has to stay alive until the builder has run.
    return TestSynth(
        [e, made](TestSynth &g)
        {
            // Linked entries need this as well, since the "raw" source is one of these types.
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            g.addType("raw", "midi_raw_input", "");
            *made = e.linked ? g.add("dut", findLinkedCreator(e.type), true, e.arguments)
                             : g.addType("dut", e.type, e.arguments);
            // Ports count from 1 and the inputs array from 0. A failed creation skips the wiring
            // and the builder still returns true, so the caller's own check can report it with the
            // type name.
            for (int port = 1; *made != nullptr && port <= (*made)->num_inputs; ++port)
                g.connect((*made)->inputs[port - 1]->event != 0 ? "raw" : "one", 1, "dut", port,
                          false);
            return true;
        });
}

std::string save(TestSynth &s)
{
    std::ostringstream out;
    module_write_state_top(s.root(), &out);
    return out.str();
}


struct Bus
{
    t_midi_bus *bus = midi_bus_new();
    ~Bus() { midi_bus_free(bus); }
};
} // namespace

TEST(MidiGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"direct_midi_to_cv_basic", false, "", {{1, 7.0f}, {8, 0.01f}}},
        {"midi_to_cv_basic", false, "", {{1, 12.0f}, {2, 1.0f}}},
        {"midi_raw_input", false, "", {}},
        {"midi_input", true, "1 ", {}},
        {"midi_prepared_input", false, "", {}},
        {"midi_merger", true, "", {}},
        {"midi_merger_4", false, "", {}},
        {"midi_channel_selector", false, "", {{2, 3.0f}}},
        {"midi_raw_to_clean", false, "", {{1, 2.0f}}},
        {"midi_split", false, "", {{0, 60.0f}, {2, 1.0f}}},
        {"midi_all_notes_off", false, "", {}},
        {"midi_all_sound_off", false, "", {}},
        {"midi_damper_pedal", false, "", {}},
        {"mirdel_modulation_hub", false, "", {{2, 1.0f}, {7, 0.05f}}},
        {"one_sample_pitch_wheel_source", false, "", {{1, 2.0f}}},
        {"harvane_midi_modulation_source", false, "", {}},
        {"kestrovin_2_velocity_adapter", false, "", {}},
        {"tindel_vosk_pitch_wheel_handler", false, "", {{2, 1.5f}}},
        {"direct_param_proxy", false, "", {{1, 0.5f}, {2, 2.0f}}},
        {"midi_file_player_2", false, "", {{3, 0.0f}}},
        {"mod_wheel", true, "1 ", {}},
        {"breath_ctrl", true, "1 ", {}},
        {"after_touch", true, "1 ", {}},
        {"pitch_wheel", true, "1 ", {}},
        {"damper", true, "1 ", {}},
        {"keyboard", true, "0.5 1 ", {}},
        {"vkeyboard", true, "0.5 1 ", {}},
        {"polykey", true, "0.5 1 4 ", {}},
        {"polyvkey", true, "0.5 1 4 ", {}},
        {"itpolyvkey", true, "0.5 1 4 ", {}},
        {"multi_midi_file_player", false, "", {{18, 2.0f}, {19, 0.5f}}},
        {"frelk_midi_to_cv", true, "", {{4, 0.25f}, {6, -0.25f}}},
        {"frelk_keyswitch", true, "", {{1, 1.0f}, {2, 1.0f}}},
        {"frelk_string_mapper", true, "", {}},
        {"frelk_2_keyswitch", false, "", {{0x10000, 1.0f}, {0xFFFF, 0.0f}}},
        {"frelk_sort_keyswitch", false, "", {}},
        {"frelk_mode_keyswitch", false, "", {{100, 2.0f}}},
    };
    for (const Entry &e : entries)
    {
        // Declared ahead of both graphs, so it is destroyed after them, also when an ASSERT leaves
        // the test early.
        Bus midi;
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(
            first.setup(nullptr, nullptr, nullptr, nullptr, 44100, midi.bus, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->name, "dut") << e.type;
        // Sent before the first render, so that the blocks run with these values and the save
        // follows them. Both slots are visited: id 0 is skipped, and an entry written {} has it in
        // both.
        for (const auto &setting : e.settings)
            if (setting.id != 0)
                send_plain_value(dut, setting.id, setting.value);
        bool finite = true;
        for (int block = 0; block < 20; ++block)
        {
            // Block 0 plays note 48 and block 19 note 67. The bend's high byte climbs by 6 a block
            // to 114, which stays within seven bits.
            midi.bus->events.add(0, 0x90, (uint8_t)(48 + block), 100);
            midi.bus->events.add(100, 0xE0, 0, (uint8_t)(block * 6));
            midi.bus->events.add(200, 0xB0, 1, 90);
            midi.bus->events.add(300, 0x80, (uint8_t)(48 + block), 64);
            first.render(midi.bus, nullptr, 512, nullptr);
            // Without this the next render would get these events again beside its own.
            midi.bus->events.clear();
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                    finite = finite && isfinite(module_output(dut, port)[i]);
        }
        EXPECT_TRUE(finite) << e.type;

        const std::string text = save(first);
        // Equal texts would prove little if the module had written nothing, so its own entry has
        // to be there.
        EXPECT_NE(text.find("dut version"), std::string::npos) << text;
        t_module *copy = nullptr;
        // No settings are sent to this graph, so values away from the defaults can only come from
        // the loaded text.
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, midi.bus, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
        // A parameter missing from both texts would pass the comparison above, so each value is
        // also read back from the copy.
        for (const auto &setting : e.settings)
        {
            t_message reply{};
            if (setting.id == 0)
                continue;
            ASSERT_EQ(module_query_parameter(copy, setting.id, &reply), 0);
            EXPECT_FLOAT_EQ(reply.value.f, setting.value) << e.type << ' ' << setting.id;
        }
    }
}

// A 1024-frame block runs as two sub-blocks: a note in the second reaches the converter once, so
// its gate rises without a retrigger gap.
TEST(MidiGraph, TheBusReachesAConverterOnceAcrossSubBlocks)
{
    Bus midi;
    t_module *cv = nullptr;
    TestSynth g(
        [&cv](TestSynth &s)
        {
            register_lua_synth_extra_types(&s.repository);
            s.addType("raw", "midi_raw_input", "");
            cv = s.addType("cv", "direct_midi_to_cv_basic", "");
            s.addType("sink", "test_node", node_args(5, 0).c_str());
            s.connect("raw", 1, "cv", 1, false);
            for (int port = 1; port <= 5; ++port)
                s.connect("cv", port, "sink", port, false);
            return true;
        });
    ASSERT_TRUE(g.setup(nullptr, nullptr, nullptr, nullptr, 44100, midi.bus, nullptr, 4, 1));
    ASSERT_NE(cv, nullptr);
    // Frame 700 is frame 700 - 512 = 188 of the second sub-block, and frame 900 is 388, hence the
    // gate's bounds below.
    midi.bus->events.add(700, 0x90, 72, 127);
    midi.bus->events.add(900, 0x80, 72, 64);
    g.render(midi.bus, nullptr, 1024, nullptr);
    // After render the outputs hold the second sub-block, so index 0 here is frame 512 of the
    // whole block.
    const float *gate = module_output(cv, 1);
    const float *pitch = module_output(cv, 4);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ(gate[i], i >= 188 && i < 388 ? 1.0f : 0.0f) << i;
        // Note 72 reads as 1.0, and the pitch keeps that value after the release at 388 while the
        // gate falls.
        ASSERT_EQ(pitch[i], i >= 188 ? 1.0f : 0.0f) << i;
    }
}
