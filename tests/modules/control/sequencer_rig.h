// Fixtures for the sequencer tests: a sequencer run sample by sample, keeping its outputs and
// its reports with the sample they came at, on its internal clock or on clock pulses fed to its
// sync input.
#pragma once

#include "tests/modules/control/control_bench.h"

#include <string>
#include <utility>
#include <vector>

// Records every report with the sample at which it came, and the values posted with writeInt
// apart from the answers the module gave to refreshes.
class TimedListener : public RecordingListener
{
public:
    void write(const t_message &message) override
    {
        RecordingListener::write(message);
        at.push_back(now);
    }
    void writeInt(t_module *module, int id, int32_t value) override
    {
        posts.push_back({id, value});
        RecordingListener::writeInt(module, id, value);
    }
    // Samples at which reports with ids first..last and the value came.
    std::vector<std::pair<int, long>> lights(int first, int last, int value) const
    {
        std::vector<std::pair<int, long>> out;
        for (size_t i = 0; i < messages.size(); ++i)
            if (messages[i].id >= first && messages[i].id <= last && messages[i].value.i == value)
                out.push_back({messages[i].id - first, at[i]});
        return out;
    }
    // The values posted for id, in order.
    std::vector<int> posted(int id) const
    {
        std::vector<int> out;
        for (const auto &p : posts)
            if (p.first == id)
                out.push_back(p.second);
        return out;
    }
    long now = 0;
    std::vector<long> at;
    std::vector<std::pair<int, int>> posts;
};

// A sequencer run sample by sample, keeping every output's samples. With pulse_samples above 0
// it runs on the external clock: one rising edge every pulse_samples samples on input 1, the
// first after half of them, so a step lasts 60 x pulse_samples samples.
struct Rig
{
    explicit Rig(t_module *m, int pulse_samples = 0) : bench(m), pulse(pulse_samples)
    {
        attach_listener(m, &listener);
        if (pulse > 0)
            set(10, 1);
    }
    int set(int id, float value) { return bench.set(id, MESSAGE_MIDI_INT, value); }
    int get(int id) { return bench.get(id).second.value.i; }
    void run(long samples)
    {
        for (long i = 0; i < samples; ++i)
        {
            if (pulse > 0)
                bench.in[0][0] = clock_phase++ % pulse >= pulse / 2 ? 1.0f : 0.0f;
            bench.process(1);
            for (size_t k = 0; k < bench.out.size(); ++k)
                recorded[k].push_back(bench.out[k][0]);
            ++listener.now;
        }
    }
    // Samples at which output k (1-based) rose to 0.5 or more.
    std::vector<long> rises(int k) const
    {
        std::vector<long> out;
        const std::vector<float> &o = recorded[(size_t)(k - 1)];
        for (size_t i = 1; i < o.size(); ++i)
            if (o[i] >= 0.5f && o[i - 1] < 0.5f)
                out.push_back((long)i);
        return out;
    }
    ModuleBench bench;
    TimedListener listener;
    int pulse;
    long clock_phase = 0;
    std::vector<std::vector<float>> recorded = std::vector<std::vector<float>>(8);
};
