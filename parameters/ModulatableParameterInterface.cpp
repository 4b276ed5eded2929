/*
 * Resets the companion modulator from the parameter it accompanies, whose index, name and smoother
 * must therefore be set up before the call.
 */
#include "parameters/ModulatableParameterInterface.h"

Parameter &ModulatableParameterInterface::prepareAutoModulator()
{
    Parameter *wrapped = getModulatedParameter();
    wrappedSmoothed = wrapped->getSmootherCount() != 0;
    autoModulator.name = std::string(wrapped->getName()) + "_auto_modulator";
    autoModulator.index = wrapped->getIndex() + autoModulatorIndexOffset;
    autoModulator.ramp.current = 0.0f;
    autoModulator.ramp.target = 0.0f;
    autoModulator.ramp.remaining = 0;
    const t_smooth_var *own = wrappedSmoothed ? wrapped->getSmoother(0) : nullptr;
    autoModulator.ramp.rampLength = own != nullptr ? own->rampLength : 0;
    autoModulator.minimum = -1.7e38f;
    autoModulator.maximum = 1.7e38f;
    autoModulator.changed = true;
    // ModulatableParameter::getSmootherCount() reads this flag: a smoothed parameter reports 2
    // ramps from here on, 1 before.
    modulatorRegistered = true;
    return autoModulator;
}
