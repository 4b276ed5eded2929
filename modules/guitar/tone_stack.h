// The record of tone_stack: the preamp tone stage alone, behind an on/off switch.
#pragma once

#include "modular/module.h"
#include "modules/guitar/guitar_tone_stage.h"

#define TONE_ON_OFF 65535

typedef struct t_tone_stack
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    Parameter_T<LinearDriver, ParameterIntValue> on_off;
    t_guitar_tone_stage tone;
    t_guitar_control control;
} t_tone_stack;
