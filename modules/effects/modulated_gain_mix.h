// The sum of the modulated-gain mixers: output 1 = the sum of input k x gain k, each gain its
// value plus its auto-modulator held to the gain's bounds; constant gains while every ramp rests.
#pragma once

#include "modular/StandardModule.h"
#include "parameters/DirectSmoothParameter.h"
#include "parameters/ModulatableParameter.h"

typedef ModulatableParameter<DirectSmoothParameter> t_modulated_gain;

void modulated_gain_mix(StandardModule &module, t_modulated_gain *gains, int count, int numFrames);
// Names "Gain1" .. "Gain<count>" with ids 1 .. count, 1.0, 10 ms ramps, and registers them.
void modulated_gain_mix_setup(StandardModule &module, t_modulated_gain *gains, int count);
