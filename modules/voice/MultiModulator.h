// A list of (module, parameter, weight) entries: each found parameter gets weight x value.
#pragma once

#include "modular/setup_messages.h"
#include "modules/voice/Modulators.h"

#include <stddef.h>

namespace qel
{
class MultiModulator : public Modulators
{
public:
    explicit MultiModulator(const t_multi_modulator &list);
    void setValue(float value) override;

    size_t targetCount() const { return entries.size(); }

private:
    struct Entry
    {
        ModulationTarget target;
        int parameterId;
        float weight;
    };
    std::vector<Entry> entries;
};
} // namespace qel
