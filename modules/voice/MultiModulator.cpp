#include "modules/voice/MultiModulator.h"

namespace qel
{
MultiModulator::MultiModulator(const t_multi_modulator &list)
{
    bool all = true;
    for (size_t i = 0; i < list.modules.size(); ++i)
    {
        // The three sequences come in step; an entry short of an id or a weight is not one.
        if (i >= list.ids.size() || i >= list.ranges.size())
        {
            all = false;
            break;
        }
        std::vector<ModulationTarget> found;
        if (findModulationTargets({list.modules[i]}, list.ids[i], found))
            entries.push_back(Entry{found[0], list.ids[i], list.ranges[i]});
        else
            all = false;
    }
    if (!all)
        reportMissingParameters("ERROR [MultiModulator]: Can't find all params.");
}

void MultiModulator::setValue(float value)
{
    for (const Entry &e : entries)
        writeModulationTarget(e.target, e.parameterId, e.weight * value, true);
}
} // namespace qel
