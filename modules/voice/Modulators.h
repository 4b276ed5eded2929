// Modulators: objects that write a modulation value straight into parameters of other modules of
// the graph and tell each module that its parameter changed. The targets are looked up once, when
// the modulator is built; only the parameters found are kept, each with the module it was found
// in and that module's parameter_changed slot, so a missing one is never written.
#pragma once

#include <stdint.h>
#include <vector>

class Parameter;
struct t_module;

namespace qel
{
class Modulators
{
public:
    virtual ~Modulators() = default;
    virtual void setValue(float value) = 0;
};

typedef void (*t_parameter_changed)(t_module *m, int id, intptr_t how);

// One parameter found in one module.
struct ModulationTarget
{
    t_module *module = nullptr;
    Parameter *parameter = nullptr;
    t_parameter_changed changed = nullptr;
};

// Appends the target of parameter `id` in each module that holds it; answers whether all did.
bool findModulationTargets(const std::vector<t_module *> &modules, int id,
                           std::vector<ModulationTarget> &found);
// Writes the value and notifies the module (how 0). With `wakeAtValue` a voice whose time saver
// sleeps takes the value at once instead of ramping to it.
void writeModulationTarget(const ModulationTarget &target, int id, float value, bool wakeAtValue);
// "ERROR : Can't find all params." and the like, one line on the standard error stream.
void reportMissingParameters(const char *line);
} // namespace qel
