// The same parameter in every voice of a polyphonic module (the master first), in voice order;
// voices without it are left out, with one line on the standard error stream.
#pragma once

#include "modular/setup_messages.h"
#include "modules/voice/Modulators.h"

#include <stddef.h>

namespace qel
{
class PolyModulator : public Modulators
{
public:
    explicit PolyModulator(const t_poly_modulator &list);
    void setValue(float value) override;

    size_t targetCount() const { return targets.size(); }

private:
    std::vector<ModulationTarget> targets;
    int parameterId = 0;
};
} // namespace qel
