// Spring reverb: a forward and a return line of 16,384 floats closed at the input end, an all-pass
// diffuser and a damped low-pass at the far end, and a scattering point part-way along the
// spring. Positions run modulo the line length.
#pragma once

#include "modular/module.h"
#include "modules/dsp/zeroed_block.h"
#include "parameters/Parameter_T.h"

#define SPRING_LINE_SIZE 16384
#define SPRING_LINE_MASK (SPRING_LINE_SIZE - 1)

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_spring_float_parameter;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_spring_int_parameter;

enum
{
    SPRING_DELAY = 1,
    SPRING_F_CUT_OFF = 2,
    SPRING_DAMPING_COEF = 3,
    SPRING_SURFACE_RATIO = 4,
    SPRING_LENGTH_RATIO = 5,
    SPRING_DIFF_G = 6,
    SPRING_DIFF_DELAY = 7
};

typedef struct t_spring_reverb
{
    t_module module; // engine header; first, so the engine frees the whole block
    int32_t delay_length;
    int32_t split_length; // the scattering point's distance behind the forward write position
    int32_t forward_read;
    int32_t return_read;
    int32_t forward_write;
    int32_t return_write;
    int32_t diffuser_input_position;
    int32_t diffuser_output_position;
    float lowpass_denominator;
    float lowpass_b;
    float lowpass_a;
    float lowpass_a_previous;
    float sample_rate;
    float sample_period;
    // forward, back, diffuser_input, diffuser_output: the process marks what it writes in the
    // first two, and a clear empties those; the diffuser's lines are never marked nor cleared.
    t_zeroed_block lines;
    float *forward; // SPRING_LINE_SIZE floats each, in the block above
    float *back;
    float *diffuser_input;
    float *diffuser_output;
    float pulsatance; // rad/s
    float surface;    // reflection at the scattering point
    float lowpass_memory;
    t_spring_float_parameter length_ratio, surface_ratio, delay, f_cut_off, damping_coef, diff_g;
    t_spring_int_parameter diff_delay;
} t_spring_reverb;

// A silent spring with the default parameters registered and every derived value set, one input
// and one output, the reaction and destroy callbacks installed; null when out of memory.
t_spring_reverb *spring_reverb_new(float sample_rate);
void spring_reverb_set_sample_rate(t_module *m, int rate);
void spring_reverb_parameter_changed(t_module *m, int id, intptr_t how);
