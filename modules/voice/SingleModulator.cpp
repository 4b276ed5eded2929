/*
 * Looks its target up once at construction and keeps a copy; setValue writes through that copy, or
 * does nothing if none was found.
 */
#include "modules/voice/SingleModulator.h"

namespace qel
{
SingleModulator::SingleModulator(t_module *newModule, int newParameterId)
    : parameterId(newParameterId)
{
    std::vector<ModulationTarget> targets;
    found = findModulationTargets({newModule}, parameterId, targets);
    if (found)
        target = targets[0];
}

void SingleModulator::setValue(float value)
{
    if (found)
        writeModulationTarget(target, parameterId, value, false);
}
} // namespace qel
