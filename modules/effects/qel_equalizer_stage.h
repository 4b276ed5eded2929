// The QEL equaliser stage: a switchable low-pass, a low shelf, two peaks, a high shelf and a
// switchable high-pass, each a second-order section, then an output gain and an on/off blend
// with the input; one or two channels. Values are read at block start when marked changed, glide
// over 400 control ticks (or snap) and are taken into use every 10 samples.
#pragma once

#include "modules/effects/qel_biquad.h"
#include "modules/effects/qel_ramped_value.h"
#include "parameters/DirectParameter.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

typedef ModulatableParameter<Parameter_T<LinearDriver, ParameterFloatValue>> t_qel_mod_linear;
typedef ModulatableParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>>
    t_qel_mod_exponential;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_qel_int_parameter;

// Sections in memory order.
enum
{
    QEL_EQ_LOWPASS,
    QEL_EQ_LOW_SHELF,
    QEL_EQ_HIGH_SHELF,
    QEL_EQ_MID1,
    QEL_EQ_MID2,
    QEL_EQ_HIGHPASS,
    QEL_EQ_SECTIONS
};

#define QEL_EQ_STAGE_PARAMETERS \
    20 // registered by the owner, in qel_equalizer_stage_parameters order

struct t_qel_equalizer_stage
{
    float sample_rate;
    int channels; // 1 or 2
    DirectParameter lowpass_on;
    DirectParameter highpass_on;
    t_qel_mod_exponential frequency[QEL_EQ_SECTIONS]; // Hz
    t_qel_mod_exponential q[QEL_EQ_SECTIONS];
    t_qel_mod_linear band_gain[4]; // dB: low shelf, high shelf, mid 1, mid 2
    t_qel_int_parameter on_off;
    t_qel_mod_linear gain; // a plain factor
    t_qel_ramped_value frequency_value[QEL_EQ_SECTIONS];
    t_qel_ramped_value q_value[QEL_EQ_SECTIONS];
    t_qel_ramped_value gain_value[4];
    t_qel_ramped_value on_off_value;
    t_qel_ramped_value output_gain_value;
    t_qel_biquad section[QEL_EQ_SECTIONS];
    float history[QEL_EQ_SECTIONS][2][2]; // [section][channel][s1, s2]
    uint8_t changed;
    uint8_t snap;
    uint8_t force;
    int32_t countdown;
};

// Initialises the parameters: ids of the one-channel equaliser plus `id_offset`, names with
// `prefix` before them, and the on/off switch under its own id. Sets changed, snap and force.
void qel_equalizer_stage_init(t_qel_equalizer_stage *stage, float sample_rate, int channels,
                              int id_offset, int on_off_id, const char *prefix);
// The 20 parameters in registration order (the owner may register extras before the last two,
// on/off and gain).
void qel_equalizer_stage_parameters(t_qel_equalizer_stage *stage,
                                    Parameter *out[QEL_EQ_STAGE_PARAMETERS]);
// A parameter of the stage changed; loaded is true for a value from state text. `own_id` (the id
// less the stage's offset) picks out the two switches, whose section restarts from silence.
void qel_equalizer_stage_mark(t_qel_equalizer_stage *stage, int own_id, bool loaded);
// Clears all six histories and makes the next block snap.
void qel_equalizer_stage_reset(t_qel_equalizer_stage *stage);
// n frames (at most 512); right-channel pointers are ignored by a one-channel stage. Outputs may
// be the caller's scratch buffers.
void qel_eq_comp_equalize(t_qel_equalizer_stage *stage, int n, const float *in_l, const float *in_r,
                          float *out_l, float *out_r);
