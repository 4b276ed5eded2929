// The guitar_string record: the engine header, the rate, the two-polarisation model state that
// the set-up derives and the loop runs on, the parameter objects and their effective values.
#pragma once

#include "modular/module.h"
#include "modules/dsp/smooth_var.h"
#include "modules/guitar/guitar_string_parameters.h"
#include "modules/guitar/guitar_string_shell.h"
#include "parameters/DirectParameter.h"

#include <stdint.h>


// Direct form II third-order sections of both polarisations: coefficient k of polarisation p
// stands in lanes p and 2 + p.
typedef struct t_gs_third_order
{
    alignas(16) float b[4][4];
    alignas(16) float a[4][4];
} t_gs_third_order;

// Both polarisations' dispersion filters in the lanes of gs_dispersion_pair: coefficient k of
// polarisation p stands in lanes p and 2 + p, and so do its four states, newest first.
typedef struct t_gs_dispersion_lanes
{
    alignas(16) float b[5][4];
    alignas(16) float a[5][4];
    alignas(16) float s[4][4];
} t_gs_dispersion_lanes;

// One-pole loss sections of both polarisations (a0 is 1): coefficient c of polarisation p
// stands in lanes p and 2 + p.
typedef struct t_gs_first_order_lanes
{
    alignas(16) float b0[4];
    alignas(16) float b1[4];
    alignas(16) float a1[4];
} t_gs_first_order_lanes;

// What a junction scatters with, one bank for the active junction and one for the incoming
// one (the record's banks[0] and banks[1]; the end of a switch swaps them): the Lagrange
// coefficients and histories in the lanes of gs_scatter, what was read from line B (polarisations
// 1, 2), then from line A (1, 2), and the dispersion of the waves it sends toward the bridge.
// Coefficient k of polarisation p stands in lanes p and 2 + p; the history is a ring of eight slots
// kept twice over, so that the five newest from `history_at` on lie in a row. A bank is one block,
// so that the scattering finds it all from one address.
typedef struct t_gs_junction_bank
{
    alignas(16) float h[5][4];        // [k][lane]
    alignas(16) float history[16][4]; // [slot][lane]
    t_gs_dispersion_lanes dispersion;
    int32_t history_at;
} t_gs_junction_bank;

// One fret junction's ring positions in one polarisation.
typedef struct t_gs_junction
{
    int32_t write_a, write_b, read_a, read_b;
} t_gs_junction;

// Which of the three string models a record runs.
enum
{
    GS_MODEL_GUITAR_STRING = 0,
    GS_MODEL_HT3 = 1,
    GS_MODEL_ELECTRIC = 2
};

// The one record of the three string types; each model uses its own part of the state.
typedef struct t_guitar_string
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int model;

    // Open string and current fretting.
    float f0, half_period, z0;
    float lines[2][2][GS_LINE_LENGTH]; // [polarisation][A, B]
    // The plectrum points, then the bridge and nut positions, which both polarisations share: the
    // bridge writes line A and the nut line B at write_at, the nut reads line A and the bridge
    // line B at read_at.
    int32_t tap_a[2], tap_b[2];
    int32_t write_at, read_at;
    t_gs_junction junction[2][2]; // [active, incoming][polarisation]
    // The bend reader's line-B read and the palm-mute junction's line-A write, both alike in the
    // two polarisations.
    int32_t bend_read_b, pm_write_a;

    // Junction and events.
    float z_active, z_incoming, z_active_target, z_incoming_target;
    float ramp_cm1, ramp_c;
    float switch_cm1, switch_c, mute_cm1, mute_c, pluck_cm1, pluck_c;
    float pluck_delay_time;
    int32_t countdown;
    float last_fret_pitch;
    uint8_t pitch_changed, left_hand_event, mute_mode, trigger_held, hammer_active, bend_active,
        palm_active, plectrum_free, pluck_pending, string_state;

    float dispersion_delay[2], loss_delay[2];
    uint8_t loss_flag, dispersion_flag, tap_flag, variable_inharmonicity;

    // Filters and their states.
    t_gs_first_order_lanes loss;
    alignas(16) float loss_state[4]; // in the lanes of the coefficients
    double body[2][6];               // peaking sections {b0, b1, b2, a0, a1, a2}
    // [section][newest, older][polarisation]: both polarisations' states side by side, so that
    // a section runs them in the two lanes of one vector.
    alignas(16) double body_state[2][2][2];
    t_gs_dispersion_lanes fixed_dispersion;
    t_gs_junction_bank banks[2]; // [active, incoming]
    t_gs_first_order nut;
    alignas(8) float nut_state[2]; // [polarisation], side by side for gs_nut_step
    t_gs_first_order output_lowpass;
    float output_lowpass_state[2];
    t_gs_first_order palm;
    float palm_state[2][2], palm_h[3], palm_history[2][3];
    float last_palm_modulation;
    float hammer_b[3], hammer_a[3], hammer_state[3];
    t_gs_first_order softness;
    float softness_state;
    float bend_h[5], bend_history[2][5], bend_delay;
    int32_t bend_countdown;

    // Plectrum contact.
    float plectrum_y, plectrum_k, plectrum_speed, plectrum_r, plectrum_g;

    // Loop state kept across blocks: junction transmissions and reflections (active, incoming),
    // the palm mute's countdown and gain, and the last finite samples of inputs 5 to 8.
    alignas(16) float junction_t[2][4], junction_r[2][4]; // each in every lane
    int32_t palm_countdown;
    float palm_gain;
    float held[4];

    t_smooth_var gains[2];
    float coupling_cos, coupling_sin;

    // guitar_string_ht3: the third-order loss sets [fretted, open] (polarisations in lanes) with
    // their phase delays [set][polarisation] and the states, the open-string flag, the palm-mute
    // delay its filter design gives, and the output gain ramps (A, B) that dry_wet_balance sets.
    t_gs_third_order loss3[2];
    float loss3_delay[2][2];
    alignas(16) float loss3_state[3][4]; // [newest first][lane], as the coefficients
    uint8_t open_string;
    float palm_delay;
    t_smooth_var output_gains[2];

    // electric_guitar_string: its one-pole loss sets [fretted, open] (polarisations in lanes);
    // their phase delays sit in loss3_delay and the chosen set in open_string.
    t_gs_first_order_lanes electric_loss[2];

    // Parameters: the table's in registration order, their effective values, the hidden ones.
    t_gs_parameters parameters;
    DirectParameter semitone_offset, body_filter_amp_1, body_filter_amp_2, body_filter_q_1,
        body_filter_q_2, body_on;
} t_guitar_string;

// The Lagrange coefficients h of polarisation p into a bank's lanes.
inline void gs_junction_lanes(float lanes[5][4], int p, const float h[5])
{
    for (int k = 0; k < 5; ++k)
        lanes[k][p] = lanes[k][2 + p] = h[k];
}

// A dispersion design d of polarisation p into its lanes, and polarisation p's states to rest.
inline void gs_dispersion_lanes(t_gs_dispersion_lanes *l, int p, const t_gs_dispersion &d)
{
    for (int k = 0; k < 5; ++k)
    {
        l->b[k][p] = l->b[k][2 + p] = d.b[k];
        l->a[k][p] = l->a[k][2 + p] = d.a[k];
    }
}
inline void gs_dispersion_rest(t_gs_dispersion_lanes *l, int p)
{
    for (int k = 0; k < 4; ++k)
        l->s[k][p] = l->s[k][2 + p] = 0.0f;
}
// A one-pole design f of polarisation p into its lanes.
inline void gs_first_order_lanes(t_gs_first_order_lanes *l, int p, const t_gs_first_order &f)
{
    l->b0[p] = l->b0[2 + p] = f.b0;
    l->b1[p] = l->b1[2 + p] = f.b1;
    l->a1[p] = l->a1[2 + p] = f.a1;
}

// The parameter with this table id (null for none), its plain value, and the stored effective
// value of a shifted parameter (null for one without an offset).
inline Parameter *guitar_string_parameter(t_guitar_string *x, int id)
{
    return gs_parameter(&x->parameters, id);
}
inline float guitar_string_value(t_guitar_string *x, int id)
{
    return gs_value(&x->parameters, id);
}
inline float *guitar_string_effective(t_guitar_string *x, int id)
{
    return gs_effective(&x->parameters, id);
}
inline float guitar_string_update_effective(t_guitar_string *x, int id)
{
    return gs_update_effective(&x->parameters, id);
}

// What a string type's creator builds: its model, names, table, ports and slots.
typedef struct t_gs_record_kind
{
    int model;
    const char *type_name;
    const t_gs_table *table;
    int inputs, outputs;
    void (*process)(t_module *m, int n);
    int (*set_parameter)(t_module *m, t_message *message);
    int (*save_state)(t_module *m, std::ostream &out, const char *indent);
    int (*load_state)(t_module *m, std::istream &in);
    int (*get_parameter)(t_module *m, int id, t_message *out);
    void (*setup)(t_module *m);
} t_gs_record_kind;

// The creation steps the three types share: the text read, the record zero-filled with its
// parameter objects, the ports, slots and names, the hidden parameters, the table registered
// in order, semitone_offset last with flag 1, and the set-up run; null when the text has no
// readable rate or name.
t_module *guitar_string_create_record(const char *text, const t_gs_record_kind &kind);

// guitar_string's table, and the state text and query both acoustic types use.
extern const t_gs_table guitar_string_table;
int guitar_string_save_acoustic_state(t_module *m, std::ostream &out, const char *indent);
int guitar_string_load_acoustic_state(t_module *m, std::istream &in);
int guitar_string_get_acoustic_parameter(t_module *m, int id, t_message *out);

// What every set-up starts with: the lines cleared, the open string's pitch (the offset held to
// what the lines hold), its indices and junction in the first bank, the string muted and at
// rest, the ramp pairs.
void guitar_string_setup_open_string(t_guitar_string *x);
// The bridge dispersion of the open string, the chosen loss set's phase delays (fretted or
// open), and one peaking section {b0, b1, b2, a0, a1, a2}.
void guitar_string_design_fixed_dispersion(t_guitar_string *x);
void guitar_string_select_loss_set(t_guitar_string *x, bool open);
void guitar_string_peaking(double s[6], double w, double A, double inverse_A, double alpha);
// The coupling cosine and sine of the effective mode_coupling angle (degrees).
void guitar_string_couple(t_guitar_string *x);

void guitar_string_setup(t_module *m);
void guitar_string_design_loss(t_guitar_string *x);
void guitar_string_design_dispersion(t_guitar_string *x);
void guitar_string_design_body(t_guitar_string *x);
void guitar_string_design_nut(t_guitar_string *x);
void guitar_string_design_plectrum_filter(t_guitar_string *x);
void guitar_string_design_hammer(t_guitar_string *x);
void guitar_string_place_taps(t_guitar_string *x);
float guitar_string_loss_pole(float a, float fs);

void guitar_string_process(t_module *m, int n);
// The reactions to a parameter message of the three types, by id.
void guitar_string_recompute(t_guitar_string *x, int id);

// guitar_string_ht3's set-up and the designers its messages rerun.
void guitar_string_ht3_setup(t_module *m);
void guitar_string_ht3_design_loss(t_guitar_string *x);
void guitar_string_ht3_design_body(t_guitar_string *x);
void guitar_string_ht3_design_palm_mute(t_guitar_string *x);
// The plectrum's bilinear soft/hard low-pass of both later models.
void guitar_string_design_soft_hard(t_guitar_string *x);
void guitar_string_ht3_aim_output_gains(t_guitar_string *x);
void guitar_string_ht3_process(t_module *m, int n);

void electric_guitar_string_setup(t_module *m);
void electric_guitar_string_design_loss(t_guitar_string *x);
void electric_guitar_string_process(t_module *m, int n);
int guitar_string_set_parameter(t_module *m, t_message *message);
