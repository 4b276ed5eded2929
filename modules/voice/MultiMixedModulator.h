// Groups of voices, each group with one parameter and one weight: every voice of a group gets
// weight x value. A group whose voices do not all hold the parameter keeps the ones that do.
#pragma once

#include "modular/setup_messages.h"
#include "modules/voice/Modulators.h"

#include <stddef.h>

namespace qel
{
class MultiMixedModulator : public Modulators
{
public:
    explicit MultiMixedModulator(const t_mixed_modulator_list &list);
    void setValue(float value) override;

    size_t groupCount() const { return groups.size(); }

private:
    struct ModulatorGroup
    {
        std::vector<ModulationTarget> targets;
        int parameterId;
        float weight;
    };
    std::vector<ModulatorGroup> groups;
};
} // namespace qel
