// A lone brass module with its ports on test buffers, a listener that records what the module
// reports, and plain-value messages.
#pragma once

#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modules/wave_guide/brass_record.h"
#include "modules/wave_guide/creators.h"
#include "tests/modules/control/control_bench.h"
#include "tests/modules/synthesis/filter_test_support.h"

#include <string>
#include <utility>
#include <vector>

namespace brass_fixture
{
struct RecordingListener : QelGuiQueueWriter
{
    std::vector<std::pair<int, int>> reports; // id, value
    void write(const t_message &) override {}
    void writeInt(t_module *, int id, int32_t value) override { reports.push_back({id, value}); }
};

struct Brass : ModuleBench
{
    RecordingListener listener;

    explicit Brass(const char *text = "44100 512 b1") : ModuleBench(create_brass(text))
    {
        if (m != nullptr)
            m->listener = &listener;
    }
    t_brass *operator->() const { return (t_brass *)m; }
    // A plain value as a message: the reaction runs when the value changes.
    void value(int id, float v) { set(id, MESSAGE_VALUE, v); }
    // A trigger: back to 0 first, so that 1 is a change.
    void trigger(int id)
    {
        value(id, 0.0f);
        value(id, 1.0f);
    }
    void unmark_all()
    {
        for (int32_t &done : (*this)->tuning_done)
            done = 0;
    }
    std::vector<int> marked() const
    {
        std::vector<int> notes;
        for (int n = 0; n < BRASS_NOTES; ++n)
            if ((*this)->tuning_done[n] != 0)
                notes.push_back(n);
        return notes;
    }
};
} // namespace brass_fixture
