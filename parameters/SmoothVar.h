// A ramp that is not a parameter, for a module's internal quantities (crossfade positions,
// selector gains); the module steps it and jumps it to its target in its own smoothing reset.
#pragma once

#include "modules/dsp/smooth_var.h"

class SmoothVar : public t_smooth_var
{
public:
    SmoothVar() : t_smooth_var{} {}
    virtual ~SmoothVar() = default;
    virtual t_smooth_var *getSmoothState() { return this; }
};
