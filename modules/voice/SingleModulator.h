// One parameter of one module; a missing parameter is never written. A single target never snaps
// a sleeping module's smoother.
#pragma once

#include "modules/voice/Modulators.h"

namespace qel
{
class SingleModulator : public Modulators
{
public:
    SingleModulator(t_module *newModule, int newParameterId);
    void setValue(float value) override;

    bool hasParameter() const { return found; }

private:
    ModulationTarget target;
    int parameterId = 0;
    bool found = false;
};
} // namespace qel
