// Fixtures for the string tests: a string held steady at a fret pitch, plucked, the
// fundamental of what it plays, state-text lines, and a string inside a graph.
#pragma once

#include "modular/state_text.h"
#include "modules/guitar/guitar_string_record.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <math.h>
#include <sstream>
#include <string>
#include <vector>

inline t_guitar_string *string_record(ModuleBench &b)
{
    return (t_guitar_string *)b.m;
}

// Inputs 1 (palm mute off) and 2 (finger pressing) at 1, fret pitch G, the rest 0.
inline void hold(ModuleBench &b, float G)
{
    for (auto &port : b.in)
        std::fill(port.begin(), port.end(), 0.0f);
    std::fill(b.in[0].begin(), b.in[0].end(), 1.0f);
    std::fill(b.in[1].begin(), b.in[1].end(), 1.0f);
    std::fill(b.in[4].begin(), b.in[4].end(), G);
    std::fill(b.in[6].begin(), b.in[6].end(), 0.5f);
}

inline void settle(ModuleBench &b, int blocks)
{
    for (int k = 0; k < blocks; ++k)
        b.process(512);
}

// Output `port` over `n` samples after a pluck edge at the first sample.
inline std::vector<float> pluck(ModuleBench &b, int port, size_t n)
{
    std::vector<float> out;
    for (size_t done = 0; done < n; done += 512)
    {
        std::fill(b.in[2].begin(), b.in[2].end(), done == 0 ? 1.0f : 0.0f);
        b.in[2][0] = done == 0 ? 1.0f : 0.0f;
        b.process(512);
        out.insert(out.end(), b.out[(size_t)port - 1].begin(), b.out[(size_t)port - 1].end());
    }
    return out;
}

// The fundamental by the autocorrelation peak between the lags of 70 and 700 Hz, refined by a
// parabola.
inline double fundamental(const std::vector<float> &v, size_t from, double rate)
{
    const size_t n = 8192;
    auto r = [&](size_t lag)
    {
        double s = 0.0;
        for (size_t i = from; i < from + n; ++i)
            s += (double)v[i] * v[i + lag];
        return s;
    };
    const size_t lo = (size_t)(rate / 700.0), hi = (size_t)(rate / 70.0);
    size_t best = lo;
    double best_r = -1e300;
    for (size_t lag = lo; lag <= hi; ++lag)
        if (r(lag) > best_r)
            best_r = r(lag), best = lag;
    const double a = r(best - 1), b = r(best), c = r(best + 1);
    const double lag = (double)best + 0.5 * (a - c) / (a - 2.0 * b + c);
    return rate / lag;
}

inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The line of the named parameter (empty when there is none).
inline std::string line_of(const std::string &text, const std::string &name)
{
    for (const std::string &line : lines_of(text))
        if (line.rfind(" " + name + " ", 0) == 0)
            return line;
    return "";
}

// The graph `make` builds (it sets *dut, whose record reads `type_name`) renders 20 blocks with
// finite, sounding outputs; after Z_mute 4 its state text holds that value, and loaded into a fresh
// graph it saves the same.
inline void expect_graph_plays_and_round_trips(const std::function<bool(TestSynth &)> &make,
                                               t_module *const *dut, const char *type_name)
{
    TestSynth first(make);
    ASSERT_TRUE(first.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    ASSERT_NE(*dut, nullptr);
    EXPECT_STREQ((*dut)->type_name, type_name);
    bool finite = true, sounding = false;
    for (int block = 0; block < 20; ++block)
    {
        first.render(nullptr, nullptr, 512, nullptr);
        for (int port = 1; port <= (*dut)->num_outputs; ++port)
            for (int i = 0; i < 512; ++i)
            {
                finite = finite && isfinite(module_output(*dut, port)[i]);
                sounding = sounding || fabsf(module_output(*dut, port)[i]) > 1e-4f;
            }
    }
    EXPECT_TRUE(finite);
    EXPECT_TRUE(sounding);
    send_plain_value(*dut, GS_Z_MUTE, 4.0f);
    std::ostringstream out;
    module_write_state_top(first.root(), &out);
    EXPECT_NE(out.str().find(" Z_mute                      4\n"), std::string::npos) << out.str();
    TestSynth second(make);
    ASSERT_TRUE(second.setup(nullptr, nullptr, nullptr, nullptr, 44100, nullptr, nullptr, 4, 1));
    std::istringstream in(out.str());
    module_read_state_unnamed(second.root(), &in);
    std::ostringstream again;
    module_write_state_top(second.root(), &again);
    EXPECT_EQ(again.str(), out.str());
}
