// The vd_resonator's record: the mode bank, the shared body fields, the high-pass term above the
// last mode and the parameter objects; and the routines its two files share.
#pragma once

#include "modules/modal/resonator_body.h"
#include "parameters/Parameter_T.h"

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_vd_linear;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_vd_exponential;
typedef Parameter_T<CubeDriver, ParameterFloatValue> t_vd_cube;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_vd_int;

struct t_vd_resonator_parameters
{
    t_vd_linear frequency, inharmonicity, frequency_mod;
    t_vd_exponential amp;
    t_vd_linear amp_freq, amp_mod;
    t_vd_exponential amp_hp, decay;
    t_vd_linear tone, decay_mod;
    t_vd_cube decay_muted;
    t_vd_linear list_l_x, list_l_y, exci_x, exci_y, exci_error;
    t_vd_exponential ratio;
    t_vd_linear exci_x_mod, exci_y_mod, list_r_x, list_r_y;
    t_vd_int mono_stero, type;
    t_vd_exponential tube_radius;
    t_vd_linear tube_opening;
    t_vd_exponential manual_f1, manual_f2, manual_f3, manual_f4;
    t_vd_linear inharm_opening_mod;
};

typedef struct t_vd_resonator
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_mode_bank bank;
    t_resonator_body body;
    bool hp_term_on; // the damped two-pole term tuned to the highest mode
    float hp_s1, hp_s2, hp_gain, hp_c1, hp_c2;
    bool invert_listening;         // ids 30 and 32 move the other listening point
    float effective_inharmonicity; // clamped cube of the modulated inharmonicity
    t_smooth_var ramp_l_x, ramp_l_y, ramp_r_x, ramp_r_y; // 200 steps
    int32_t radio_id;                                    // the type button that is on, 50 to 58
    t_vd_resonator_parameters p;
} t_vd_resonator;

// The type switch on the record's parameters.
void vd_resonator_set_type(t_vd_resonator *x, bool reset_states);

void vd_resonator_process(t_module *m, int n);
void vd_resonator_process_tube(t_module *m, int n);
void vd_resonator_process_silent(t_module *m, int n);
