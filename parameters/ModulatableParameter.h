// A parameter of kind T that carries a hidden auto-modulator (ModulatableParameterInterface). The
// module initialises and registers it through its T part and combines the two values itself;
// every Parameter operation but the smoother pair is T's own.
#pragma once

#include "parameters/ModulatableParameterInterface.h"

template <typename T>
class ModulatableParameter : public ModulatableParameterInterface, public T
{
public:
    Parameter *getModulatedParameter() override { return static_cast<T *>(this); }

    // T's smoother first (when it has one), then the auto-modulator's once it is registered.
    int getSmootherCount() const override
    {
        if (T::getSmootherCount() == 0)
            return 0;
        return modulatorRegistered ? 2 : 1;
    }

    t_smooth_var *getSmoother(int i) override
    {
        if (T::getSmootherCount() != 0 && i == 0)
            return T::getSmoother(0);
        return &autoModulator.ramp;
    }
};
