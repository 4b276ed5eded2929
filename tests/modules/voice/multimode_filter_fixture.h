// A lone multimode filter module fed test buffers, with sine and amplitude helpers.
#pragma once

#include "modular/message.h"
#include "modular/state_text.h"
#include "modules/adapters/standard_module_adapter.h"
#include "modules/voice/MultimodeFilterControl.h"
#include "plugin/graph/lua_synth_extra_types.h"
#include "tests/modules/control/control_bench.h"
#include "tests/support/test_graph_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace multimode_filter_test
{
using C = MultimodeFilterControl; // the ids both modules share

// The KP5 filter's own ids, and the offset of the auto-modulators.
enum Id
{
    driveId = 18,
    slaveModeId = 19,
    ladderEmphasisId = 26,
    slaveRatioId = 27,
    autoModulator = 2743,
};

template <typename T>
struct Filter
{
    explicit Filter(int rate = 44100)
        : bench(create_standard_module<T>((std::to_string(rate) + " 512 f").c_str()))
    {
    }
    T &object() { return *standard_module_adapter::object<T>(bench.m); }
    void set(int id, float value) { bench.set(id, MESSAGE_VALUE, value); }
    // Renders the samples in calls of at most `call` frames with the modulation inputs held at
    // `modulation` (inputs 2 to 7); returns output 1.
    std::vector<float> run(const std::vector<float> &in, int call = 512,
                           const std::vector<float> &modulation = {})
    {
        std::vector<float> out;
        for (size_t done = 0; done < in.size(); done += (size_t)call)
        {
            const size_t n = std::min<size_t>((size_t)call, in.size() - done);
            std::copy(in.begin() + (long)done, in.begin() + (long)(done + n), bench.in[0].begin());
            for (size_t k = 0; k < modulation.size(); ++k)
                std::fill(bench.in[k + 1].begin(), bench.in[k + 1].end(), modulation[k]);
            bench.process((int)n);
            out.insert(out.end(), bench.out[0].begin(), bench.out[0].begin() + (long)n);
        }
        return out;
    }
    float value(int id)
    {
        return standard_module_adapter::object<T>(bench.m)->parameterById(id)->getValue();
    }
    ModuleBench bench;
};

inline std::vector<float> sine(int n, float hz, int rate, float amplitude = 1.0f)
{
    std::vector<float> s((size_t)n);
    for (int i = 0; i < n; ++i)
        s[(size_t)i] = amplitude * (float)sin(2.0 * M_PI * hz * i / rate);
    return s;
}

// Peak amplitude of a steady sine from its RMS over the last `window` samples.
inline float amplitude(const std::vector<float> &s, size_t window)
{
    double sum = 0.0;
    for (size_t i = s.size() - window; i < s.size(); ++i)
        sum += (double)s[i] * s[i];
    return (float)sqrt(2.0 * sum / (double)window);
}
// A graph whose constant source (0.5) feeds a filter "flt" of the type, created by name.
inline TestSynth filterGraph(const char *type, t_module **made)
{
    return TestSynth(
        [made, type](TestSynth &g)
        {
            register_lua_synth_extra_types(&g.repository);
            g.addType("src", "test_node", node_args(0, 1, 0.5f).c_str());
            *made = g.addType("flt", type, "");
            g.connect("src", 1, "flt", 1, false);
            return true;
        });
}

inline std::string graphState(TestSynth &s)
{
    std::ostringstream out;
    module_write_state_top(s.root(), &out);
    return out.str();
}

// Plain-value messages, as a graph script sends them.
inline void sendValues(t_module *m, std::initializer_list<std::pair<int, float>> values)
{
    for (auto [id, value] : values)
    {
        t_message message{};
        message.kind = MESSAGE_VALUE;
        message.id = id;
        message.value.f = value;
        m->set_parameter(m, &message);
    }
}
} // namespace multimode_filter_test
