// The class-based effect types inside a graph: created by type name through SimpleSynth::add from
// the synth-graph interface's extra types (or the catalogue's links), rendered, and their state
// text carried into a second graph; readings are never part of it.
#include "modular/module_parameters.h"
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Entry
{
    // Looked up first among the catalogue links, then as a registered type name; the created
    // module has to report exactly this text as its type_name.
    const char *type;
    const char *arguments;
    int audioInputs; // fed by a constant 1; the rest stay open
    struct
    {
        int id;
        float value;
    } settings[2]; // set away from the defaults before saving; id 0 ends the list
    // The default initialiser lets a row leave this out, and the check for saved readings then has
    // nothing to do.
    std::vector<const char *> readings = {}; // names never saved
    bool silent = false;                     // nothing to hear in this graph
};

// Hands the message straight to the module's own set_parameter, with the fields not named here
// left at zero.
void set_value(t_module *m, int id, float value)
{
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = id;
    message.value.f = value;
    m->set_parameter(m, &message);
}

// Builds "dut" with its inputs fed from one source. The builder keeps its own copy of the entry
// but only a pointer for the result, so the variable behind `made` must outlive setup of the
// graph.
TestSynth make_graph(const Entry &e, t_module **made)
{
    return TestSynth(
        [e, made](TestSynth &g)
        {
            // The extra types must be in this graph's repository before addType looks one of them
            // up by name.
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            // A linked creator wins over the repository. Types without a link fall back to
            // creation by name.
            module_creator linked = findLinkedCreator(e.type);
            *made = linked != nullptr ? g.add("dut", linked, true, e.arguments)
                                      : g.addType("dut", e.type, e.arguments);
            // Ports count from 1. If creation failed, the loop is skipped and the builder still
            // returns true, so the failure surfaces in the test as a null module together with the
            // type's name.
            for (int port = 1; *made != nullptr && port <= e.audioInputs; ++port)
                g.connect("one", 1, "dut", port, false);
            return true;
        });
}

// Writes the state of the whole graph from its root, so two graphs can be compared as plain
// strings.
std::string save(TestSynth &s)
{
    std::ostringstream out;
    module_write_state_top(s.root(), &out);
    return out.str();
}
} // namespace

// Each row passes through two graphs built alike: the first is set, rendered and saved, the second
// only loads the text. Failures print the type, since one loop covers the whole table.
TEST(ClassEffectsGraph, EachTypeIsCreatedByNameRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"level_rms", "6 ", 1, {{1, 0.5f}}, {"Clip", "Rms", "Peak"}},
        {"mini_vu_meter", "", 2, {}, {"LeftRMS", "RightRMS", "LeftPeak", "RightPeak"}},
        {"stereo_gain", "", 2, {{1, 0.5f}}},
        {"stereo_volume_with_side_chain", "", 4, {{1, 0.5f}, {2, 0.25f}}},
        {"harvane_stereo_volume", "", 2, {{1, 1.5f}}},
        {"mirdel_gain", "", 1, {{1, 2.0f}}},
        {"stereo_gain_volume_cc7", "", 2, {{1, 1.0f}, {2, 11.0f}}},
        {"scaler_module", "0.5 2 ", 1, {}},
        {"mixer_with_gain_2", "", 2, {{2, 0.5f}}},
        {"mixer_with_gain_3", "", 3, {{3, 0.5f}, {2745, 0.25f}}},
        {"mixer_with_gain_4", "", 4, {{4, 0.5f}}},
        {"stereo_mixer_with_gain_2", "", 4, {{3, -0.5f}, {5, 0.5f}}},
        {"mallet_post_polyphony_mixer", "", 4, {{2, 0.5f}, {3, 0.25f}}},
        {"double_stereo_mixer",
         "",
         4,
         {{2, 0.5f}, {7, 1.0f}},
         {"Chan1LeftDB", "Chan2RightDB", "Chan1PeakLeftDB", "Chan2PeakRightDB"}},
        {"stereo_mix_with_gain", "", 4, {{0, 0.5f}, {1, 2.0f}}},
        {"mirdel_stereo_crossfade", "", 2, {{1, 0.5f}}},
        {"smooth_stereo_selector", "", 2, {{1, 0.0f}}},
        {"stereo_multi_selector", "3 ", 6, {{1, 2.0f}}},
        {"micro_delay", "", 1, {{1, 0.001f}}},
        {"impulse_delay", "", 1, {{1, 2.0f}, {2, 0.005f}}},
        {"multichannel_audio_in", "", 0, {}, {}, true},
        {"plain_gain", "", 1, {{1, 0.5f}}},
        {"eq_band", "", 1, {{1, 6.0f}, {2, 440.0f}}},
        {"magic_eq", "", 1, {{1, -6.0f}, {2, 0.0f}}},
        {"frelk_eq", "", 1, {{2, 2.0f}, {4, 1000.0f}}},
        {"channel_eq", "", 2, {{2, 3000.0f}, {4, 6.0f}}},
        {"guitar_amplifier", "", 1, {{1, 1.0f}, {8, -6.0f}}},
        {"guitar_amplifier_kp5", "", 1, {{1, 1.0f}, {2, 12.0f}}},
        {"guitar_cabinet", "", 1, {{1, 0.5f}}},
        {"guitar_cabinet_2", "", 1, {{1, 0.0f}}},
        {"guitar_spring_reverb", "", 1, {{1, 0.25f}}},
        {"param_modulation_matrix",
         "3 ",
         0,
         {{0, 3.0f}, {4, 2.0f}},
         {"midi_source_1_value_output", "combined_amount_1_output"}},
        {"rm6_param_modulation_matrix",
         "12 ",
         0,
         {{0, 1.0f}, {1, 5.0f}},
         {"midi_source_1_value_output", "midi_source_2_value_output"}},
        {"DirectModulationMatrixModule", "2 3 ", 2, {{2, 0.5f}, {4, -1.0f}}},
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        // Setup is asserted before the module pointer is looked at, because the pointer says
        // nothing about a graph that failed to set up.
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.type);
        EXPECT_STREQ(dut->name, "dut") << e.type;
        for (const auto &setting : e.settings)
            if (setting.id != 0)
                set_value(dut, setting.id, setting.value);
        // A module without outputs, or one marked silent, starts as sounding because the loop
        // below could not prove it. The finite check still covers whatever outputs it has.
        bool finite = true, sounding = dut->num_outputs == 0 || e.silent;
        // Twenty blocks of 512 are 10,240 frames, about 232 ms at 44.1 kHz, which gives an output
        // that starts from silence time to sound.
        for (int block = 0; block < 20; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                {
                    // Both flags latch: one NaN or infinity on any port fails the row, while one
                    // non-zero sample on any port is enough to count as sound.
                    finite = finite && isfinite(module_output(dut, port)[i]);
                    sounding = sounding || module_output(dut, port)[i] != 0.0f;
                }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_TRUE(sounding) << e.type;

        // Saved after rendering, when the readings have had a signal to measure and would show up
        // if the module wrote them.
        const std::string text = save(first);
        // Without this check an empty text would pass both the search for readings and the
        // comparison of the two graphs.
        EXPECT_NE(text.find("dut version"), std::string::npos) << text;
        // The spaces around the name make it a whole-word search, so a longer parameter name that
        // merely contains a reading's name does not count.
        for (const char *reading : e.readings)
            EXPECT_EQ(text.find(std::string(" ") + reading + " "), std::string::npos)
                << e.type << '\n'
                << text;
        // The second module gets no settings by message, so whatever differs from its defaults
        // after the load came from the text.
        t_module *copy = nullptr;
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
        // Equal texts alone would not reveal a parameter that both saves leave out, so the values
        // are also read back from the loaded module.
        for (const auto &setting : e.settings)
        {
            // Unused slots of a short list are zero-initialised; id 0 was not sent above, so there
            // is nothing to compare.
            if (setting.id == 0)
                continue;
            t_message reply{};
            reply.id = setting.id;
            // A query returns 0 when the module answers. Asserting that first keeps the zeroed
            // reply from being taken for a value.
            ASSERT_EQ(module_query_parameter(copy, setting.id, &reply), 0) << e.type;
            EXPECT_FLOAT_EQ(reply.value.f, setting.value) << e.type << ' ' << setting.id;
        }
    }
}
