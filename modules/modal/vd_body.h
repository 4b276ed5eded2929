// The record of the two stereo resonator bodies, vd_resonator and vd_reso_col: the mode bank, the
// shared body fields, the term above the last mode and the 30 parameter objects; and what the two
// share: creation, parameter ids and messages, reports, state lines, the type switch, the listening
// glide and the coefficient and excitation computations.
#pragma once

#include "modules/modal/modal_finite.h"
#include "modules/modal/resonator_body.h"
#include "parameters/Parameter_T.h"

#include <iosfwd>
#include <math.h>

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_vd_linear;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_vd_exponential;
typedef Parameter_T<CubeDriver, ParameterFloatValue> t_vd_cube;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_vd_int;

struct t_vd_body_parameters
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

enum
{
    VD_FREQUENCY = 1,
    VD_INHARMONICITY = 2,
    VD_FREQUENCY_MOD = 3,
    VD_AMP = 10,
    VD_AMP_FREQ = 11,
    VD_AMP_MOD = 12,
    VD_AMP_HP = 15,
    VD_DECAY = 20,
    VD_DECAY_MOD = 21,
    VD_TONE = 22,
    VD_DECAY_MUTED = 23,
    VD_LIST_L_X = 30,
    VD_LIST_L_Y = 31,
    VD_LIST_R_X = 32,
    VD_LIST_R_Y = 33,
    VD_EXCI_X = 34,
    VD_EXCI_Y = 35,
    VD_RATIO = 36,
    VD_EXCI_X_MOD = 37,
    VD_EXCI_Y_MOD = 38,
    VD_EXCI_ERROR = 39,
    VD_MONO_STERO = 40,
    VD_MODE_COUNT = 45,
    VD_TYPE_BUTTON = 50, // 50 to 58
    VD_TYPE = 60,
    VD_TUBE_RADIUS = 71,
    VD_TUBE_OPENING = 72,
    VD_MANUAL_F1 = 81,
    VD_MANUAL_F4 = 84,
    VD_INHARM_OPENING_MOD = 90,
    VD_ON_OFF = 65535
};

typedef struct t_vd_body t_vd_body;

// A body's own routines: its mode bank, tube and silent process routines, its reset and its
// handling of the messages for ids 36, 71 and 72.
typedef struct t_vd_body_routines
{
    t_mode_bank_process modes, tube, silent;
    void (*reset)(t_module *m);
    void (*own_message)(t_vd_body *x, int id, int v);
} t_vd_body_routines;

struct t_vd_body
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_mode_bank bank;
    t_resonator_body body;
    bool hp_term_on; // the damped two-pole term tuned to the highest mode
    float hp_s1, hp_s2, hp_gain, hp_c1, hp_c2;
    bool invert_listening;         // ids 30 and 32 move the other listening point
    bool ratio_dirty;              // vd_reso_col: the aspect ratio changed; rebuilt at a strike
    bool radius_dirty;             // vd_reso_col: the tube radius changed
    float effective_inharmonicity; // clamped cube of the modulated inharmonicity
    float tone_value;              // vd_reso_col: tone plus its input
    float effective_radius;        // vd_reso_col: the tube radius after its modulation, m
    t_smooth_var ramp_l_x, ramp_l_y, ramp_r_x, ramp_r_y; // 200 steps
    int32_t radio_id;                                    // the type button that is on, 50 to 58
    t_vd_body_routines routines;
    t_vd_body_parameters p;
};

// Reads "rate buffer invert name", allocates the record with its parameters (decay_mod starting at
// decay_mod_default), registers 26 of them, fills the slots and the names and resets. Null when
// the text does not parse or its rate is no positive number.
t_module *vd_body_new(const char *text, int inputs, const char *type_name, float decay_mod_default,
                      const t_vd_body_routines &routines);

Parameter *vd_body_parameter(t_vd_body *x, int id);

// The parameter a MIDI message for it sets, held to the MIDI scale.
void vd_body_set_midi(Parameter *parameter, int v);

// The type switch with the body's routines.
void vd_body_set_type(t_vd_body *x, bool reset_states);

// What both bodies' resets return to: the type switched with the modes' states cleared, the
// countdowns, the last pitch, the flags, the term above the last mode and the tube's opening in
// effect. The tube's lines and filters are each body's own.
void vd_body_reset_controls(t_vd_body *x);

// The listening stage every 20 samples: the glides step and the gains follow.
void vd_body_listen_update(t_vd_body *x);

// The listening stage of a sample.
static inline void vd_body_listen_step(t_vd_body *x)
{
    if (x->body.listen_countdown > 0)
        --x->body.listen_countdown;
    else
        vd_body_listen_update(x);
}

// What a coefficient computation reads at its sample.
typedef struct t_vd_recompute
{
    float pitch;         // octaves above 261.62 Hz
    float amp_octaves;   // amp_mod times its input
    float decay_octaves; // decay_mod times its input: lowers every damping
    float tone;          // held to -1 to 1
    bool damped;
} t_vd_recompute;

// The modes' coefficients at the record's effective inharmonicity, with the states rescaled to
// the new frequencies; the term above the last mode when every mode stays below 5/12 of the rate.
void vd_body_coefficients(t_vd_body *x, const t_vd_recompute &r);
// The effective inharmonicity from the parameters and the input.
void vd_body_take_inharmonicity(t_vd_body *x, float input);
// The excitation gains at the jittered point: x from exci_x and its input held to [lo, hi].
void vd_body_excitation(t_vd_body *x, float lo, float hi, float x_input, float y_input);

// One sample of the tube: what its inputs give at that sample.
typedef struct t_vd_tube_sample
{
    float pitch;         // octaves above 261.62 Hz
    float amp_input;     // the input amp_mod scales
    float decay_octaves; // decay_mod times its input
    bool changed;        // the damped state changed
    bool may_retune;     // a gate edge or a recompute the countdown allows
    float force;
} t_vd_tube_sample;

// The tube's delay, loss and gain recomputed when the pitch moved or the loss is due and a
// retune may happen (the loss alone, at the last pitch, when only the damper changed); then one
// sample of the lines. The output, the same for both sides.
float vd_body_tube_sample(t_vd_body *x, const t_vd_tube_sample &s);

// The ports a block renders through.
typedef struct t_vd_body_block
{
    const float *damper, *force, *gate;
    float *left, *right;
    int n;
    float amp_hp;    // level of the term above the last mode
    float hp_offset; // added at that term's input
    bool stereo;
    const float *pitch, *exci_x, *y_inharm; // inputs 3, 4 and 5
    float frequency, frequency_mod;
} t_vd_body_block;

// What a mode bank's sample starts from: the pitch input and the pitch, whether the pitch moved
// from the last recompute, and the damper's change and the gate's edge, both taken.
typedef struct t_vd_body_sample
{
    float pitch_input, pitch;
    bool moved, changed, strike;
} t_vd_body_sample;

static inline t_vd_body_sample vd_body_sample_start(t_vd_body *x, const t_vd_body_block &k, int j)
{
    t_resonator_body *body = &x->body;
    t_vd_body_sample s;
    s.pitch_input = modal_finite(k.pitch[j]);
    s.pitch = resonator_body_pitch(k.frequency, k.frequency_mod, s.pitch_input);
    s.moved = fabsf(s.pitch - body->last_pitch) > 0.00083f;
    s.changed = resonator_body_damper_changed(body, k.damper[j]);
    s.strike = resonator_body_gate_edge(body, k.gate[j]);
    return s;
}

// The excitation stage of a mode bank's sample j: the gains anew at a strike, or at the check
// every 200 samples when they are due (x held to [lo, hi]); then the countdown to that check.
static inline void vd_body_excitation_step(t_vd_body *x, const t_vd_body_block &k, int j,
                                           bool strike, float lo, float hi)
{
    t_resonator_body *body = &x->body;
    const bool check = body->exci_countdown <= 0;
    if (strike || (check && body->exci_dirty))
    {
        vd_body_excitation(x, lo, hi, modal_finite(k.exci_x[j]), modal_finite(k.y_inharm[j]));
        body->exci_dirty = false;
    }
    body->exci_countdown = check ? 199 : body->exci_countdown - 1;
}

// The modes and the term above them at sample j and at the plain samples that follow it (no gate
// edge, no damper change and no countdown due, so that their control stage only counts down, done
// here): eight samples when seven plain ones follow, four when three to six do, two when one or
// two do. The number rendered.
int vd_body_render(t_vd_body *x, const t_vd_body_block &k, int j);
// The block's ports (damper 1, force 2, gate 6, pitch 3, excitation x 4, y and inharmonicity 5,
// both outputs) and settings.
t_vd_body_block vd_body_block(t_vd_body *x, int n, float hp_offset);

void vd_resonator_process(t_module *m, int n);
void vd_resonator_process_tube(t_module *m, int n);
void vd_resonator_process_silent(t_module *m, int n);
void vd_reso_col_process(t_module *m, int n);
void vd_reso_col_process_tube(t_module *m, int n);
void vd_reso_col_process_silent(t_module *m, int n);
