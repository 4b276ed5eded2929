/*
 * Looks up the targets once, at construction; setValue then writes one value to each stored
 * target, in the order found.
 */
#include "modules/voice/PolyModulator.h"

namespace qel
{
PolyModulator::PolyModulator(const t_poly_modulator &list) : parameterId(list.id)
{
    if (!findModulationTargets(list.modules, parameterId, targets))
        reportMissingParameters("ERROR : Can't find all params.");
}

void PolyModulator::setValue(float value)
{
    for (const ModulationTarget &t : targets)
        writeModulationTarget(t, parameterId, value, true);
}
} // namespace qel
