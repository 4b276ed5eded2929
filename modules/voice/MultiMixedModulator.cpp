/*
 * Looks the voices' parameters up in the constructor and later writes one weighted value per group
 * through the kept targets, without searching again.
 */
#include "modules/voice/MultiMixedModulator.h"

namespace qel
{
MultiMixedModulator::MultiMixedModulator(const t_mixed_modulator_list &list)
{
    for (const t_mixed_modulator_entry &entry : list)
    {
        ModulatorGroup group{{}, entry.id, entry.range};
        if (!findModulationTargets(entry.modules, entry.id, group.targets))
            reportMissingParameters("ERROR : Can't find all params.");
        groups.push_back(std::move(group));
    }
}

void MultiMixedModulator::setValue(float value)
{
    for (const ModulatorGroup &group : groups)
    {
        // A weight of 0.5 and a value of 0.8 write 0.4 to the group's voices.
        const float w = group.weight * value;
        for (const ModulationTarget &t : group.targets)
            writeModulationTarget(t, group.parameterId, w, true);
    }
}
} // namespace qel
