// The guitar_string record: the engine header, the rate, the two-polarisation model state that
// the set-up derives and the loop runs on, the parameter objects and their effective values.
#pragma once

#include "modular/module.h"
#include "modules/dsp/smooth_var.h"
#include "modules/guitar/guitar_string_shell.h"
#include "parameters/DirectParameter.h"

#include <stdint.h>

enum
{
    GS_GAMMA_OFFSET = 1,
    GS_INHARMONICITY_OFFSET = 2,
    GS_MODE_COUPLING_OFFSET = 3,
    GS_VELOCITY_MOD_OFFSET = 4,
    GS_DELTA0_S1 = 5,
    GS_GAMMA_S1 = 6,
    GS_INHARMONICITY_S1 = 7,
    GS_DELTA0_S2 = 8,
    GS_GAMMA_S2 = 9,
    GS_INHARMONICITY_S2 = 10,
    GS_BALANCE_S1_S2 = 18,
    GS_DRY_WET_BALANCE = 19,
    GS_SWITCHING_TIME = 22,
    GS_MUTING_TIME = 23,
    GS_Z_MUTE = 30,
    GS_PLECTRUM_STIFFNESS_OFFSET = 34,
    GS_PLECTRUM_SOFT_HARD_OFFSET = 36,
    GS_PLECTRUM_POSITION_OFFSET = 37,
    GS_PLECTRUM_TYPE = 39,
    GS_PLECTRUM_PROTRUSION = 40,
    GS_PLECTRUM_STIFFNESS = 41,
    GS_PLECTRUM_SPEED = 42,
    GS_PLECTRUM_DAMPING = 43,
    GS_PLECTRUM_DAMPING_MOD = 44,
    GS_PLECTRUM_STIFFNESS_MOD = 45,
    GS_PLECTRUM_POSITION = 46,
    GS_PLECTRUM_SOFT_HARD = 47,
    GS_MODE_COUPLING = 50,
    GS_NUT_FREQUENCY_OFFSET = 55,
    GS_NUT_AMPLITUDE = 56,
    GS_NUT_FREQUENCY = 57,
    GS_HAM_AMPLITUDE_OFFSET = 64,
    GS_HAM_AMPLITUDE = 66,
    GS_HAM_FREQUENCY = 67,
    GS_HAM_AMPLITUDE_MOD = 68,
    GS_PM_FREQUENCY_OFFSET = 70,
    GS_PM_AMPLITUDE = 71,
    GS_PM_FREQUENCY = 72,
    GS_PM_FREQUENCY_MOD = 73,
    GS_BODY_ATTENUATION_DB = 100,
    GS_BODY_Q = 101,
    GS_BODY_SIZE = 102,
    GS_BODY_ON = 103,
    GS_SEMITONE_OFFSET = 110,
    GS_VARIABLE_INHARMONICITY_ON = 120,
    GS_BODY_FILTER_AMP_1 = 8080,
    GS_BODY_FILTER_AMP_2 = 8081,
    GS_BODY_FILTER_Q_1 = 8082,
    GS_BODY_FILTER_Q_2 = 8083
};

#define GS_PARAMETER_COUNT 43 // the table's parameters of guitar_string
#define GS_EFFECTIVE_COUNT 14

// Direct form II first-order section.
typedef struct t_gs_first_order
{
    float b0, b1, a0, a1;
} t_gs_first_order;

// Four equal first-order allpass sections multiplied out, with their state.
typedef struct t_gs_dispersion
{
    float b[5], a[5], s[5];
} t_gs_dispersion;

// One fret junction's ring positions in one polarisation.
typedef struct t_gs_junction
{
    int32_t write_a, write_b, read_a, read_b;
} t_gs_junction;

typedef struct t_guitar_string
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;

    // Open string and current fretting.
    float f0, half_period, z0;
    float lines[2][2][GS_LINE_LENGTH]; // [polarisation][A, B]
    int32_t bridge_write_a[2], bridge_read_b[2], nut_read_a[2], nut_write_b[2];
    int32_t tap_a[2], tap_b[2];
    t_gs_junction junction[2][2]; // [active, incoming][polarisation]
    int32_t bend_read_b[2], pm_write_a[2];

    // Junction and events.
    float z_active, z_incoming, z_active_target, z_incoming_target;
    float ramp_cm1, ramp_c;
    float switch_cm1, switch_c, mute_cm1, mute_c, pluck_cm1, pluck_c;
    float pluck_delay_time;
    int32_t countdown;
    float last_fret_pitch;
    uint8_t pitch_changed, left_hand_event, mute_mode, trigger_held, hammer_active, bend_active,
        palm_active, plectrum_free, pluck_pending, string_state, bank;

    float dispersion_delay[2], loss_delay[2];
    uint8_t loss_flag, dispersion_flag, tap_flag, variable_inharmonicity;

    // Filters and their states.
    t_gs_first_order loss[2];
    float loss_state[2][2];
    double body[2][6];          // peaking sections {b0, b1, b2, a0, a1, a2}
    double body_state[2][2][3]; // [section][polarisation]
    t_gs_dispersion fixed_dispersion[2];
    t_gs_dispersion bank_dispersion[2][2]; // [bank][polarisation]
    float junction_h[2][2][5];             // [bank][polarisation] Lagrange coefficients
    float junction_history[2][2][2][5];    // [bank][polarisation][direction]
    t_gs_first_order nut;
    float nut_state[2][2];
    t_gs_first_order output_lowpass;
    float output_lowpass_state[2];
    t_gs_first_order palm;
    float palm_state[2][2], palm_h[3], palm_history[2][3];
    float last_palm_modulation;
    float hammer_b[3], hammer_a[3], hammer_state[3];
    t_gs_first_order softness;
    float softness_state[2];
    float bend_h[5], bend_history[2][5], bend_delay;
    int32_t bend_countdown;

    // Plectrum contact.
    float plectrum_y, plectrum_k, plectrum_speed, plectrum_r, plectrum_g;

    // Loop state kept across blocks: junction transmissions and reflections (active, incoming),
    // the palm mute's countdown and gain, and the last finite samples of inputs 5 to 8.
    float junction_t[2], junction_r[2];
    int32_t palm_countdown;
    float palm_gain;
    float held[4];

    t_smooth_var gains[2];
    float coupling_cos, coupling_sin;

    // Parameters: the table's in registration order, their effective values, the hidden ones.
    t_gs_linear_parameter linear[GS_PARAMETER_COUNT];
    t_gs_int_parameter integer[GS_PARAMETER_COUNT];
    t_gs_exp_parameter exponential[GS_PARAMETER_COUNT];
    Parameter *by_row[GS_PARAMETER_COUNT];
    float effective[GS_EFFECTIVE_COUNT];
    DirectParameter semitone_offset, body_filter_amp_1, body_filter_amp_2, body_filter_q_1,
        body_filter_q_2, body_on;
} t_guitar_string;

// The parameter with this table id (null for none), its row, and the stored effective value of
// a shifted parameter (null for one without an offset).
Parameter *guitar_string_parameter(t_guitar_string *x, int id);
const t_gs_param_row *guitar_string_row(int id);
float *guitar_string_effective(t_guitar_string *x, int id);
float guitar_string_value(t_guitar_string *x, int id);

void guitar_string_setup(t_module *m);
void guitar_string_design_loss(t_guitar_string *x);
void guitar_string_design_dispersion(t_guitar_string *x);
void guitar_string_design_body(t_guitar_string *x);
void guitar_string_design_nut(t_guitar_string *x);
void guitar_string_design_plectrum_filter(t_guitar_string *x);
void guitar_string_design_hammer(t_guitar_string *x);
void guitar_string_place_taps(t_guitar_string *x);
float guitar_string_loss_pole(float a, float fs);
// The dispersion design for inharmonicity b and half period s; threshold 0.025 when asked.
void guitar_string_dispersion_design(t_gs_dispersion *d, float b, float s, bool threshold);
// Read offsets and the Lagrange coefficients of fractional part d.
void guitar_string_fractional_split(float d, int32_t *offset_a, int32_t *offset_b, float h[5]);
// E(x) of the shifted parameter with this id, computed and stored.
float guitar_string_update_effective(t_guitar_string *x, int id);

void guitar_string_process(t_module *m, int n);
int guitar_string_set_parameter(t_module *m, t_message *message);
int guitar_string_save_state(t_module *m, std::ostream &out, const char *indent);
int guitar_string_load_state(t_module *m, std::istream &in);
int guitar_string_get_parameter(t_module *m, int id, t_message *out);
