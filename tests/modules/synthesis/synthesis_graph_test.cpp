// The synthesis types inside a graph: created by type name through SimpleSynth::add (from the
// catalogue's name-to-creator links or the synth-graph interface's extra types), rendered, and
// their state text carried into a second graph; a state value beyond its parameter's range.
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
    const char *type;
    bool extra;            // one of the extra types, else linked for the catalogue
    const char *arguments; // as the catalogue or the scripts give them
    struct
    {
        int id;
        float value;
    } settings[2]; // plain values set away from the defaults before saving; id 0 ends the list
    struct
    {
        int id;
        int value;
    } midi[2];                // MIDI-scale messages sent after the plain values; id 0 ends the list
    bool held_silent = false; // a gate held high from the start never starts it
};

void set_value(t_module *m, int id, float value)
{
    t_message message{};
    message.kind = MESSAGE_VALUE;
    message.id = id;
    message.value.f = value;
    m->set_parameter(m, &message);
}

void set_midi(t_module *m, int id, int value)
{
    t_message message{};
    message.kind = MESSAGE_MIDI_INT;
    message.id = id;
    message.value.i = value;
    m->set_parameter(m, &message);
}

// A constant 1 into every input of the module under test.
TestSynth make_graph(const Entry &e, t_module **made)
{
    return TestSynth(
        [e, made](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            g.addType("one", "test_node", node_args(0, 1, 1.0f).c_str());
            *made = e.extra ? g.addType("dut", e.type, e.arguments)
                            : g.add("dut", findLinkedCreator(e.type), true, e.arguments);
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

TEST(SynthesisGraph, EachTypeIsCreatedRendersFiniteOutputAndRoundTripsItsState)
{
    const Entry entries[] = {
        {"pm_vadsr",
         false,
         "0.1 0.1 1 0.1 ",
         {{3, 0.25f}},
         {}}, // the catalogue's default arguments
        {"pm_amp", false, "", {{1, 1.5f}}, {}},
        {"pm_amp_kp8", true, "", {{1, 1.0f}, {8, 0.25f}}, {}},
        {"pm_sync_lfo", true, "", {{11, 90.0f}, {12, 0.5f}}, {}}, // stands at its start offset
        {"pm_voltage_vibrato", false, "0 ", {{5, 2.0f}, {7, 0.1f}}, {}}, // follows the bus
        {"vca", false, "", {}, {}},
        {"gain", false, "0 ", {}, {{1, 100}}},
        {"gain2", false, "0 ", {}, {{1, 100}, {4, 0}}},
        {"gain3", false, "0 ", {}, {{5, 70}}},
        {"gain4", false, "0 ", {}, {{3, 20}, {7, 127}}},
        {"lin_gain", false, "0 1 ", {}, {{1, 90}, {2, 40}}},
        {"volume", false, "0 ", {}, {{1, 100}}},
        {"slider", false, "0 ", {}, {{1, 64}}},
        {"knob", false, "0 ", {}, {{1, 127}}},
        {"rms", false, "10 ", {}, {}},
        {"portamento", false, "0.1 ", {{5, 0.05f}}, {{1, 1}, {3, 0}}},
        {"constant", false, "1 ", {}, {}},
        {"mix2", false, "2 ", {}, {}},
        {"mix3", false, "3 ", {}, {}},
        {"mix4", false, "4 ", {}, {}},
        {"mix5", false, "5 ", {}, {}},
        {"vco", false, "", {}, {{4, 2}, {1, 100}}},
        {"lfo", false, "", {}, {{2, 1}, {1, 90}}},
        {"sync_lfo", false, "", {}, {{5, 2}, {4, 20}}},
        {"adar", false, "0.1 0.1 ", {}, {{1, 40}, {20, 0}}, true},
        {"adsr", false, "0.1 0.1 1 0.1 ", {}, {{3, 64}, {5, 1}}},
        {"vadar", false, "0.1 0.1 ", {}, {{6, 32}, {20, 0}}, true},
        {"vadsr", false, "0.1 0.1 1 0.1 ", {}, {{8, 64}, {5, 1}}},
        {"lowpass1", false, "500 ", {}, {{1, 64}}},
        {"highpass1", false, "500 ", {}, {{1, 30}}},
        {"lowpass2", false, "500 1 ", {}, {{1, 100}, {2, 90}}},
        {"bandpass2", false, "500 1 ", {}, {{1, 80}, {2, 60}}},
        {"sbandpass2", false, "500 1 ", {}, {}},
        {"vlowpass2", false, "500 1 ", {}, {{3, 64}, {5, 1}}},
        {"vhighpass2", false, "500 1 ", {}, {{4, 50}}},
        {"vlowpass4", false, "500 1 ", {}, {{2, 100}, {3, 20}}},
        {"vbandpass2", false, "500 1 ", {}, {{4, 64}, {5, 1}}},
        {"comb", false, "", {}, {{1, 30}, {7, 100}}},
        {"tone_wheel", false, "", {}, {{13, 1}, {4, 2}}}, // the constant 1 holds its gate
    };
    for (const Entry &e : entries)
    {
        t_module *dut = nullptr;
        TestSynth first = make_graph(e, &dut);
        ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        ASSERT_NE(dut, nullptr) << e.type;
        EXPECT_STREQ(dut->name, "dut") << e.type;
        for (const auto &setting : e.settings)
            if (setting.id != 0)
                set_value(dut, setting.id, setting.value);
        for (const auto &message : e.midi)
            if (message.id != 0)
                set_midi(dut, message.id, message.value);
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
        EXPECT_NE(sounding, e.held_silent) << e.type;

        const std::string text = save(first);
        EXPECT_NE(text.find("dut version"), std::string::npos) << text;
        t_module *copy = nullptr;
        TestSynth second = make_graph(e, &copy);
        ASSERT_TRUE(
            second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
        std::istringstream in(text);
        module_read_state_unnamed(second.root(), &in);
        EXPECT_EQ(save(second), text) << e.type;
        for (const auto &setting : e.settings)
        {
            t_message reply{};
            if (setting.id == 0)
                continue;
            reply.id = setting.id; // the id a module's own get_parameter is asked for
            ASSERT_EQ(module_query_parameter(copy, setting.id, &reply), 0);
            EXPECT_FLOAT_EQ(reply.value.f, setting.value) << e.type << ' ' << setting.id;
        }
    }
}

namespace
{
// Both outputs of 20 blocks of a graph whose amplifier's level the state text gives.
std::vector<float> render_amp_loaded_with_level(const std::string &level)
{
    const Entry amp{"pm_amp", false, "", {{1, 1.5f}}, {}};
    t_module *dut = nullptr;
    TestSynth g = make_graph(amp, &dut);
    if (!g.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1) ||
        dut == nullptr)
        return {};
    set_value(dut, 1, 1.5f);
    std::string text = save(g);
    const size_t at = text.find(" level 1.5\n");
    if (at == std::string::npos)
        return {};
    text.replace(at, 11, " level " + level + "\n");
    std::istringstream in(text);
    module_read_state_unnamed(g.root(), &in);
    std::vector<float> out;
    for (int block = 0; block < 20; ++block)
    {
        g.render(nullptr, nullptr, 512, nullptr);
        for (int port = 1; port <= dut->num_outputs; ++port)
            out.insert(out.end(), module_output(dut, port), module_output(dut, port) + 512);
    }
    return out;
}
} // namespace

TEST(SynthesisGraph, AStateValueOutsideItsRangePlaysAsTheRangeEndItPassed)
{
    // The amplifier's level runs from 0.01 to 2 and starts at 0, below its range.
    const std::vector<float> top = render_amp_loaded_with_level("2");
    const std::vector<float> bottom = render_amp_loaded_with_level("0.01");
    ASSERT_EQ(top.size(), 20u * 2u * 512u);
    float top_peak = 0.0f, bottom_peak = 0.0f;
    for (size_t i = 0; i < top.size(); ++i)
    {
        top_peak = fmaxf(top_peak, fabsf(top[i]));
        bottom_peak = fmaxf(bottom_peak, fabsf(bottom[i]));
    }
    EXPECT_GT(bottom_peak, 0.0f);
    EXPECT_GT(top_peak, bottom_peak);
    EXPECT_LE(top_peak, 4.0f); // a constant 1 in, level 2 squared at most
    const struct
    {
        const char *level;
        const std::vector<float> &as;
    } cases[] = {{"50", top}, {"1e30", top}, {"1e39", top}, {"0.001", bottom}, {"-3", bottom}};
    for (const auto &c : cases)
        EXPECT_EQ(render_amp_loaded_with_level(c.level), c.as) << c.level;
    // The default, outside the range, loads as saved: silence.
    for (const char *level : {"0", "nan"})
        for (float sample : render_amp_loaded_with_level(level))
            ASSERT_EQ(sample, 0.0f) << level;
}
