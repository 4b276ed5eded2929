// The hidden companion of a modulatable parameter: an auto-modulator registered in the module's
// list under the parameter's index + 2743 and its name + "_auto_modulator". Registration finds a
// modulatable parameter with dynamic_cast from its Parameter face, calls prepareAutoModulator()
// and registers the companion it returns with the same flags.
#pragma once

#include "parameters/DirectSmoothParameter.h"

class ModulatableParameterInterface
{
public:
    virtual ~ModulatableParameterInterface() = default;
    virtual Parameter *getModulatedParameter() = 0;

    // Sets the companion up afresh (value 0, unbounded, the ramp length of the parameter's own
    // smoother or 0 without one) and returns it for registration.
    Parameter &prepareAutoModulator();

    static constexpr int autoModulatorIndexOffset = 2743;

    DirectSmoothParameter autoModulator;
    bool wrappedSmoothed = false;     // the modulated parameter owns a smoother
    bool modulatorRegistered = false; // prepareAutoModulator() has run
};
