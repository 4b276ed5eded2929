// The catalogue's effect types inside a graph: created by type name through
// SimpleSynth::add (the catalogue's links, or the synth-graph interface's extra types), rendered,
// and their state text carried into a second graph.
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

// One row drives a whole pass: which type to make, how to make it, which message to send it and
// which name to expect in its state text. The created and saved names can differ: qel_stst_chorus
// must save as qel_stereo_chorus.
struct Entry
{
    const char *type;
    bool extra;            // one of the extra types, else linked for the catalogue
    const char *arguments; // creation values between the buffer size and the name
    const char *saved_as;  // the type its state text names
    int kind, id;          // a message that moves the module away from its creation state (id 0:
                           // none, for a type without parameters)
    float value;
};

// A constant 0.5 into every input of the module under test.
TestSynth make_graph(const Entry &e, t_module **made)
{
    // The row is captured by copy, but made is the caller's pointer, so the variable behind it has
    // to outlive the building of the graph.
    return TestSynth(
        [e, made](TestSynth &g)
        {
            // This comes before the addType calls because the extra rows are created purely by
            // type name; the other rows go through findLinkedCreator instead.
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 0.5f).c_str());
            *made = e.extra ? g.addType("dut", e.type, e.arguments)
                            : g.add("dut", findLinkedCreator(e.type), true, e.arguments);
            // Ports count from 1, hence the <= bound. The null test ends the loop at once when
            // creation failed, so the failure shows up in the caller's ASSERT_NE instead of as a
            // null dereference here.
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

TEST(EffectTypesGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"qel_chorus", false, "", "qel_chorus", MESSAGE_VALUE, 4, 0.5f},
        {"qel_stereo_chorus", false, "", "qel_stereo_chorus", MESSAGE_VALUE, 4, 0.25f},
        {"qel_stst_chorus", false, "", "qel_stereo_chorus", MESSAGE_VALUE, 2, 1.0f},
        {"qel_stst_chorus_unity_gain", true, "", "qel_stereo_chorus", MESSAGE_VALUE, 5, 0.75f},
        {"qel_flanger", false, "", "qel_flanger", MESSAGE_VALUE, 2, 0.5f},
        {"stereo_chorus", false, "0.01 0.3 0 0.5", "stereo_chorus", MESSAGE_MIDI_INT, 5, 20.0f},
        {"flanger", false, "0.002 0.3 0 0.5", "flanger", MESSAGE_MIDI_INT, 2, 90.0f},
        {"shifter", false, "", "shifter", MESSAGE_MIDI_INT, 1, 80.0f},
        {"delay", false, "0.1 0.5", "delay", MESSAGE_MIDI_INT, 2, 40.0f},
        {"static_delay", false, "", "static_delay", MESSAGE_MIDI_INT, 1, 3.0f},
        {"sync_delay", false, "", "sync_delay", MESSAGE_MIDI_INT, 1, 12.0f},
        {"eq_3band", false, "", "eq_3band", MESSAGE_VALUE, 3, 2.0f},
        {"tindel_vosk_equalizer", true, "", "tindel_vosk_equalizer", MESSAGE_VALUE, 10, 4.0f},
        {"compressor", false, "", "compressor", MESSAGE_MIDI_INT, 2, 92.0f},
        {"panpot", false, "0.5 0", "panpot", MESSAGE_MIDI_INT, 1, 64.0f},
        {"hold", false, "", "hold", MESSAGE_MIDI_INT, 1, 0.0f},
        {"holder", false, "", "holder", MESSAGE_MIDI_INT, 4, 100.0f},
        {"inverter", false, "", "inverter", MESSAGE_MIDI_INT, 0, 0.0f},
        {"repeater", false, "", "repeater", MESSAGE_VALUE, 3, 0.25f},
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        // Checked only after setup, once the building function has had its chance to fill in the
        // pointer.
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.saved_as);
        t_message message{};
        // The kind decides which member carries the number: compressor's 92.0f is sent as the
        // integer 92, while eq_3band's 2.0f stays a float.
        message.kind = e.kind;
        message.id = e.id;
        if (e.kind == MESSAGE_MIDI_INT)
            message.value.i = (int)e.value;
        else
            message.value.f = e.value;
        if (e.id != 0)
            dut->set_parameter(dut, &message);
        // The flags accumulate over 20 x 512 = 10240 frames, about 0.23 s at 44100 Hz. One bad
        // sample on any output port clears finite for good, while a single nonzero sample on any
        // port is enough for sounding, which leaves delayed output time to arrive.
        bool finite = true, sounding = false;
        for (int block = 0; block < 20; ++block)
        {
            first.render(nullptr, nullptr, 512, nullptr);
            for (int port = 1; port <= dut->num_outputs; ++port)
                for (int i = 0; i < 512; ++i)
                {
                    finite = finite && isfinite(module_output(dut, port)[i]);
                    sounding = sounding || module_output(dut, port)[i] != 0.0f;
                }
        }
        EXPECT_TRUE(finite) << e.type;
        EXPECT_TRUE(sounding) << e.type;

        // Taken after the message and the rendering, so the text holds the moved value and not the
        // creation one.
        const std::string text = save(first);
        EXPECT_NE(text.find(std::string(e.saved_as) + " dut"), std::string::npos) << text;
        t_module *copy = nullptr;
        // Built from the same row but sent no message, so it still has its creation values when
        // the text is read; a moved value can reach it only through that text.
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
        // Only inverter has id 0; it has no parameter to query, so its check ends with the text
        // comparison.
        if (e.id == 0)
            continue;
        // The moved value came back with the state.
        t_message reply{}, expected{};
        ASSERT_EQ(copy->get_parameter(copy, e.id, &reply), 0) << e.type;
        // The expected reply comes from the first module, not from the row, so both sides are in
        // whatever kind and form the module itself reports.
        ASSERT_EQ(dut->get_parameter(dut, e.id, &expected), 0) << e.type;
        EXPECT_EQ(reply.kind, expected.kind) << e.type;
        EXPECT_EQ(reply.value.i, expected.value.i) << e.type;
    }
}
