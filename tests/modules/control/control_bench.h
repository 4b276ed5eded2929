// Fixtures for the control module tests: a lone module with test-owned 512-sample port buffers,
// and a listener that keeps every value a module reports.
#pragma once

#include "modular/QelGuiQueueWriter.h"
#include "modular/wires.h"

#include <algorithm>
#include <cmath>
#include <stdlib.h>
#include <utility>
#include <vector>

struct ModuleBench
{
    t_module *m = nullptr;
    std::vector<std::vector<float>> in, out;

    explicit ModuleBench(t_module *module) : m(module)
    {
        if (m == nullptr)
            return;
        in.assign((size_t)m->num_inputs, std::vector<float>(512, 0.0f));
        out.assign((size_t)m->num_outputs, std::vector<float>(512, -99.0f));
        const int ports = m->num_inputs + m->num_outputs;
        m->signals = (float **)calloc((size_t)(2 * ports + 1), sizeof(float *));
        for (int i = 0; i < m->num_inputs; ++i)
            m->signals[2 * i] = in[(size_t)i].data();
        for (int i = 0; i < m->num_outputs; ++i)
            m->signals[2 * (m->num_inputs + i)] = out[(size_t)i].data();
    }
    ~ModuleBench() { module_free(m); }
    ModuleBench(const ModuleBench &) = delete;
    ModuleBench &operator=(const ModuleBench &) = delete;

    void process(int n) { m->process(m, n); }
    // Copies the samples into input k (1-based), keeping its buffer.
    void input(int k, const std::vector<float> &samples)
    {
        std::copy(samples.begin(), samples.end(), in[(size_t)(k - 1)].begin());
    }
    int set(int id, int kind, float value)
    {
        t_message message{};
        message.kind = kind;
        message.id = id;
        if (kind == MESSAGE_MIDI_INT)
            message.value.i = (int)value;
        else
            message.value.f = value;
        return m->set_parameter(m, &message);
    }
    // What run_with_inputs_held saw: the first block with an output value that is no number (-1:
    // none) and the largest magnitude before it.
    struct HeldInputRun
    {
        int first_non_finite_block = -1;
        float peak = 0.0f;
    };
    // Holds every input at `value` for `blocks` blocks of 512 samples, watching every output.
    HeldInputRun run_with_inputs_held(float value, int blocks)
    {
        HeldInputRun run;
        for (int block = 0; block < blocks; ++block)
        {
            for (std::vector<float> &port : in)
                std::fill(port.begin(), port.end(), value);
            process(512);
            for (const std::vector<float> &port : out)
                for (float v : port)
                {
                    if (!std::isfinite(v))
                    {
                        run.first_non_finite_block = block;
                        return run;
                    }
                    run.peak = std::max(run.peak, std::fabs(v));
                }
        }
        return run;
    }
    // get_parameter's answer (0 found) and the reply.
    std::pair<int, t_message> get(int id)
    {
        t_message reply{};
        const int answer = m->get_parameter(m, id, &reply);
        return {answer, reply};
    }
};

class RecordingListener : public QelGuiQueueWriter
{
public:
    void write(const t_message &message) override { messages.push_back(message); }
    // The ids of the messages, in order.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const t_message &message : messages)
            out.push_back(message.id);
        return out;
    }

    std::vector<t_message> messages;
};

// A module that belongs to a graph: saved, reporting to the listener.
inline void attach_listener(t_module *m, RecordingListener *listener)
{
    module_set_saved(m, 1);
    m->listener = listener;
}
