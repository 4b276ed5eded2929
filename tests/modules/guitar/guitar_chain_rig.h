// Fixtures for the pickup, gtr_amp and tone_stack tests: a reference of the coil low-pass, and a
// module made by name inside a graph that renders and round-trips its state text.
#pragma once

#include "modular/state_text.h"
#include "modules/catalogue/creator_links.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <math.h>
#include <sstream>
#include <string>
#include <vector>

// Input `port` of the bench filled with a deterministic noise in -1 .. 1.
inline void fill_noise(ModuleBench &b, int port, unsigned seed)
{
    for (float &v : b.in[(size_t)port - 1])
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float)(seed >> 8) / 8388608.0f - 1.0f;
    }
}

// The largest magnitude output 1 reaches over `blocks` blocks of noise on input 1 (infinite
// once a sample is no finite number).
inline float noise_peak(ModuleBench &b, int blocks)
{
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        fill_noise(b, 1, (unsigned)block);
        b.process(512);
        for (float v : b.out[0])
            if (!(fabsf(v) <= peak))
                peak = isfinite(v) ? fabsf(v) : INFINITY;
    }
    return peak;
}

// Type `type` with creation arguments `args`, fed a constant on every input, renders 20 blocks
// of finite output; after a plain-value message (id, value) its state text holds `line`, and
// loaded into a fresh graph it saves the same.
inline void expect_chain_type_round_trips(const char *type, const char *args, int id, float value,
                                          const char *line)
{
    t_module *dut = nullptr;
    auto make = [&](TestSynth &g)
    {
        g.addType("one", "test_node", node_args(0, 1, 0.25f).c_str());
        dut = g.add("dut", findLinkedCreator(type), true, args);
        if (dut == nullptr)
            return false;
        for (int port = 1; port <= dut->num_inputs; ++port)
            g.connect("one", 1, "dut", port, false);
        return true;
    };
    TestSynth first(make);
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(dut, nullptr);
    EXPECT_STREQ(dut->type_name, type);
    bool finite = true;
    for (int block = 0; block < 20; ++block)
    {
        first.render(nullptr, nullptr, 512, nullptr);
        for (int i = 0; i < 512; ++i)
            finite = finite && isfinite(module_output(dut, 1)[i]);
    }
    EXPECT_TRUE(finite);
    send_plain_value(dut, id, value);
    std::ostringstream out;
    module_write_state_top(first.root(), &out);
    EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
    TestSynth second(make);
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    std::istringstream in(out.str());
    module_read_state_unnamed(second.root(), &in);
    std::ostringstream again;
    module_write_state_top(second.root(), &again);
    EXPECT_EQ(again.str(), out.str());
}

// Loads parameter lines into a lone module as a state block would (the text ends with "}").
inline void load_guitar_lines(t_module *m, const std::string &lines)
{
    std::istringstream in(lines + "\n}\n");
    m->load_state(m, in);
}
