/*
 * Finds a parameter in each of a list of modules and writes values into it, telling the module
 * through its callback where it has one. Targets hold plain pointers, so the modules and
 * parameters must outlive whoever keeps them.
 */
#include "modules/voice/Modulators.h"

#include "modular/module.h"
#include "modular/module_parameters.h"
#include "modular/time_saver.h"
#include "parameters/Parameter.h"

#include <stdio.h>

namespace qel
{
bool findModulationTargets(const std::vector<t_module *> &modules, int id,
                           std::vector<ModulationTarget> &found)
{
    bool all = true;
    for (t_module *m : modules)
    {
        t_param_node *node = m != nullptr ? module_find_parameter(m, id) : nullptr;
        if (node == nullptr || node->parameter == nullptr)
        {
            // A miss does not end the search: later modules still get their targets.
            all = false;
            continue;
        }
        found.push_back(ModulationTarget{m, node->parameter, m->parameter_changed});
    }
    return all;
}

void writeModulationTarget(const ModulationTarget &target, int id, float value, bool wakeAtValue)
{
    target.parameter->setValue(value);
    const t_time_saver *saver = target.module->time_saver;
    if (wakeAtValue && saver != nullptr && saver->awake == 0)
        if (t_smooth_var *smoother = target.parameter->getSmoother(0))
        {
            // Has to follow setValue, so that the target copied is the new one; with remaining at
            // 0 no ramp is left to run.
            smoother->current = smoother->target;
            smoother->remaining = 0;
        }
    if (target.changed != nullptr)
        target.changed(target.module, id, 0);
}

void reportMissingParameters(const char *line)
{
    fprintf(stderr, "%s\n", line);
    fflush(stderr);
}
} // namespace qel
