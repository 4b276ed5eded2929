// The modal types inside a graph: created by type name through SimpleSynth::add from the
// catalogue's links or the synth-graph interface's extra types; the shapes struck by a step of
// force, the bowed shapes by a constant bow, the exciters and the electric piano by their gate;
// rendered, and their state text carried into a second graph.
#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "plugin/graph/lua_synth_extra_types.h"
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
TestSynth make_graph(const char *type, bool extra, const char *arguments, t_module **made)
{
    return TestSynth(
        [type, extra, arguments, made](TestSynth &g)
        {
            // The extra types are registered before "dut" is added, because that route finds its
            // type by name alone; the other route passes the creator from the catalogue directly.
            register_lua_synth_extra_types(&g.repository);
            g.addType("gate", "test_node", node_args(0, 1, 1.0f).c_str());
            g.addType("force", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = extra ? g.addType("dut", type, arguments)
                          : g.add("dut", findLinkedCreator(type), true, arguments);
            // Leaves the graph without its connections but still built; the caller finds the null
            // in `dut` and reports the type.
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

// Sends an integer message straight to the module, past the graph. The message is cleared first,
// so the fields not set here are zero.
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
    // `saved_as` is the module's own type name, which several creation names can share: the five
    // struck shapes are all "multi_mode" and mallet_pd4 is a "mallet". The arguments are only the
    // middle of a creation text: "500 1 " here stands for the numbers between block size and name
    // in "44100 1024 500 1 m".
    const struct
    {
        const char *type, *arguments, *saved_as;
        bool extra;
    } entries[] = {
        {"beam", "1.2 261.62 10 25 0.3 0.3 ", "multi_mode", false},
        {"marimba", "1 261.62 10 11 0.2 0.2 ", "multi_mode", false},
        {"string", "1 261.62 10 0 11 0.2 0.2 ", "multi_mode", false},
        {"plate", "1.2 1 261.62 10 25 0.3 0.3 0.5 0.6 ", "multi_mode", false},
        {"membrane", "1.2 1 261.62 10 25 0.3 0.3 0.5 0.6 ", "multi_mode", false},
        {"fork", "", "fork", false},
        {"electric_piano", "", "electric_piano", true}, // the force input is its pitch
        {"mallet", "500 1 ", "mallet", false},
        {"mallet_pd4", "", "mallet", true},
        {"noise_mallet", "500 1 ", "noise_mallet", false},
        {"noise_damper", "100 1 ", "noise_damper", false},
        {"plectre", "500 1 ", "plectre", false},
        {"bowed_beam", "1.2 261.62 10 25 0.3 0.3 ", "bowed_multi_mode", false},
        {"bowed_marimba", "1 261.62 10 11 0.2 0.2 ", "bowed_multi_mode", false},
        {"bowed_string", "1 261.62 10 0 11 0.2 0.2 ", "bowed_multi_mode", false},
        {"bowed_plate", "1.2 1 261.62 10 25 0.3 0.3 0.5 0.6 ", "bowed_multi_mode", false},
        {"bowed_membrane", "1.2 1 261.62 10 25 0.3 0.3 0.5 0.6 ", "bowed_multi_mode", false},
        {"qel_mallet", "", "qel_mallet", false},
        {"vd_mallet", "", "vd_mallet", false},
        {"qel_resonator", "", "qel_resonator", false},
    };
    for (const auto &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e.type, e.extra, e.arguments, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->type_name, e.saved_as) << e.type;
        // The same two ids go to each type, whatever they mean there; for the mallet they are mod1
        // and the cutoff. They move settings off their creation values, so the second graph, which
        // gets no messages, can only match by reading them from the text.
        set_midi(dut, 4, 40);
        set_midi(dut, 1, 100);
        if (strcmp(e.saved_as, "bowed_multi_mode") == 0)
        {
            set_midi(dut, 7, 32); // the bow's force and velocity
            set_midi(dut, 8, 90);
        }
        bool finite = true;
        float peak = 0.0f;
        // 20 blocks are 10240 samples, about 0.23 s, which leaves room for exciters that strike
        // some time after the gate rises.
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
        // Silence is finite too, so the first output must also rise above a small level.
        EXPECT_GT(peak, 1e-5f) << e.type;

        const std::string text = save(first);
        // Looks for the module's own type name, since a marimba's text says "multi_mode" and not
        // "marimba".
        EXPECT_NE(text.find(dut->type_name), std::string::npos) << text;
        // The first test compares only the six letters of the prefix and so takes in all bowed
        // shapes; the second adds the struck ones.
        if (strncmp(e.type, "bowed_", 6) == 0 || strcmp(e.saved_as, "multi_mode") == 0)
        {
            // The leading space and the newline pin the whole line, so 0.255 or a longer key would
            // not match.
            EXPECT_NE(text.find(" damp_freq    0.25\n"), std::string::npos) << text;
        }
        t_module *copy = nullptr;
        // Built from the same type and arguments as the first, so whatever differs between the two
        // before the load comes from the messages and the rendering.
        TestSynth second = make_graph(e.type, e.extra, e.arguments, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        // Saving again after the load must give the same characters, which also catches a number
        // that loses digits on its way through the text.
        EXPECT_EQ(save(second), text) << e.type;
    }
}
