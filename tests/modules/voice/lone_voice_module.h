// A lone class-based voice module fed test buffers: inputs as whole sample vectors, rendered in
// calls of a chosen length, one output kept.
#pragma once

#include "modular/message.h"
#include "modular/module_parameters.h"
#include "modules/adapters/standard_module_adapter.h"
#include "parameters/DirectSmoothParameter.h"
#include "tests/modules/control/control_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

template <typename T>
struct LoneVoiceModule
{
    explicit LoneVoiceModule(int rate = 48000)
        : bench(create_standard_module<T>((std::to_string(rate) + " 512 dut").c_str()))
    {
    }
    T &object() { return *standard_module_adapter::object<T>(bench.m); }
    void set(int id, float value) { bench.set(id, MESSAGE_VALUE, value); }
    Parameter *parameter(int id)
    {
        t_param_node *node = module_find_parameter(bench.m, id);
        return node != nullptr ? node->parameter : nullptr;
    }
    // Writes a value straight into a modulation companion, as the modulation matrices do.
    void modulate(int id, float value)
    {
        auto *p = dynamic_cast<DirectSmoothParameter *>(parameter(id + 2743));
        ASSERT_NE(p, nullptr) << id;
        p->ramp.current = p->ramp.target = value;
        p->ramp.remaining = 0;
    }
    // Renders n frames in calls of at most `call`; input k takes inputs[k - 1] (zeros when
    // missing or short). Returns output `port`; `second` collects output `secondPort` (the one
    // after `port` when 0).
    std::vector<float> run(int n, const std::vector<std::vector<float>> &inputs = {}, int port = 1,
                           int call = 512, std::vector<float> *second = nullptr, int secondPort = 0)
    {
        const size_t other = (size_t)(secondPort > 0 ? secondPort : port + 1) - 1;
        std::vector<float> out;
        for (int done = 0; done < n; done += call)
        {
            const int count = std::min(call, n - done);
            for (size_t k = 0; k < bench.in.size(); ++k)
                for (int i = 0; i < count; ++i)
                {
                    const size_t at = (size_t)(done + i);
                    bench.in[k][(size_t)i] =
                        k < inputs.size() && at < inputs[k].size() ? inputs[k][at] : 0.0f;
                }
            bench.process(count);
            const std::vector<float> &o = bench.out[(size_t)port - 1];
            out.insert(out.end(), o.begin(), o.begin() + count);
            if (second != nullptr)
                second->insert(second->end(), bench.out[other].begin(),
                               bench.out[other].begin() + count);
        }
        return out;
    }
    ModuleBench bench;
};

// A gate pattern: `low` samples at 0, then `high` samples at 1, repeated to n samples.
inline std::vector<float> gate_pattern(int n, int low, int high)
{
    std::vector<float> g((size_t)n, 0.0f);
    for (int i = 0; i < n; ++i)
        g[(size_t)i] = i % (low + high) >= low ? 1.0f : 0.0f;
    return g;
}
