// The qel_resonator's record: two resonators A and B, each a bank of up to 71 two-pole modes over
// a chosen geometry's mode table or a wave-guide tube of two delay lines, struck by a force and
// heard alone, in parallel or A driving B. Inputs: 1 damper (above 0.1 the damper is off), 2 force,
// 3 pitch A, 4 pitch A modulation, 5 velocity A, 6 pitch B, 8 velocity B (7, 9, 10 unread), all in
// octaves or plain units; outputs 1 and 2 carry the same sample.
#pragma once

#include "modular/module.h"
#include "modules/dsp/smooth_var.h"
#include "parameters/Parameter_T.h"

#include <stdint.h>

#define QEL_MAX_MODES    81
#define QEL_RATIO_COUNT  162
#define QEL_SHAPE_COUNT  (162 * 162)
#define QEL_TUBE_LENGTH  2048
#define QEL_TUBE_MASK    2047
#define QEL_RAMP_STEPS   25                  // control steps of a smoothed parameter's glide
#define QEL_CONTROL_STEP 10                  // samples per control step
#define QEL_STATE_GAIN   0.99999898672103882 // keeps every mode just inside stability

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_qel_lin;
typedef Parameter_T<ExponentialDriver, ParameterFloatValue> t_qel_exp;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_qel_int;

// The smoothed parameters of a resonator, in the order of their ramps.
enum
{
    QEL_FREQUENCY,
    QEL_FREQUENCY_MOD,
    QEL_IMPEDANCE,
    QEL_IMP_FREQ,
    QEL_IMP_MOD,
    QEL_DECAY,
    QEL_DECAY0_DAMPED,
    QEL_DECAY0_MOD,
    QEL_TONE,
    QEL_MANUAL_F1,
    QEL_SMOOTHED_COUNT = QEL_MANUAL_F1 + 4
};

// The latched excitation values, taken over at each strike.
enum
{
    QEL_EXCI_X,
    QEL_EXCI_ERROR,
    QEL_EXCI_MOD_V,
    QEL_EXCI_MOD_K,
    QEL_EXCI_COUNT
};

// Geometries, offset by 200 for resonator B.
enum
{
    QEL_STRING = 50,
    QEL_FREE_BAR = 51,
    QEL_TUNED_BAR = 52,
    QEL_CIRCULAR_MEMBRANE = 53,
    QEL_RECT_MEMBRANE = 54,
    QEL_RECT_PLATE = 55,
    QEL_TUBE_ODD = 56, // the loop inverts once per pass: odd harmonics
    QEL_TUBE_ALL = 57,
    QEL_MANUAL = 58
};

enum
{
    QEL_A_ALONE = 310,
    QEL_B_ALONE = 311,
    QEL_PARALLEL = 312,
    QEL_COUPLED = 313
};

// A resonator's 22 parameters in registration order, with the values the processing has taken
// from them.
typedef struct t_qel_reso_params
{
    t_qel_lin frequency;     // octaves from 261.62 Hz
    t_qel_lin frequency_mod; // scale of the pitch input
    t_qel_lin impedance;     // octaves
    t_qel_lin imp_freq;      // tilt of the mode amplitudes
    t_qel_lin imp_mod;       // pitch tracking of the impedance
    t_qel_exp decay;         // seconds
    t_qel_exp decay0_damped; // factor while the damper is down
    t_qel_lin decay0_mod;    // pitch tracking of the decay
    t_qel_lin tone;          // decay tilt over frequency
    t_qel_exp exci_x;        // strike position
    t_qel_exp exci_error;    // random spread of the position
    t_qel_lin exci_mod_v;    // velocity tracking of the position
    t_qel_lin exci_mod_k;    // pitch tracking of the position
    t_qel_exp ratio;         // kept, saved and reported only
    t_qel_int type;          // geometry
    t_qel_int quality;       // mode count
    t_qel_exp manual_f[4];   // the manual type's ratios
    t_qel_lin low_cut_mode;  // roll-off limit of the excitation gains
    t_qel_lin low_cut_slope; // roll-off slope

    Parameter *smoothed[QEL_SMOOTHED_COUNT]; // the parameters behind the ramps
    t_smooth_var ramp[QEL_SMOOTHED_COUNT];
    double last_used[QEL_SMOOTHED_COUNT]; // the smoothed values at the last control step
    double exci_requested[QEL_EXCI_COUNT], exci_current[QEL_EXCI_COUNT];
    float low_cut_requested[2], low_cut_current[2]; // mode, slope
    int type_base; // 0 for A, 200 for B: the geometry is the type less it
    int type_requested, type_current;
    int quality_requested, quality_current;
    uint8_t ramps_settled; // every ramp stopped at its last-used value
} t_qel_reso_params;

// The per-mode arrays start on cache lines (the record is allocated on one): the mode loops read
// and write them four at a time.
typedef struct t_qel_reso_side
{
    int32_t active_modes; // modes below the frequency limit at the last computation
    int32_t grid_points;  // shape points per mode (per side on a two-dimensional grid)
    uint8_t two_d;
    double out_gain; // A: 1; B: the impedance gain
    double ratios[QEL_RATIO_COUNT];
    double shapes[QEL_SHAPE_COUNT];
    alignas(64) double exci_gain[QEL_MAX_MODES];
    alignas(64) double exci_gain_ratio[QEL_MAX_MODES]; // new over previous gain at the last strike
    alignas(64) double coef_a1[QEL_MAX_MODES];
    alignas(64) double coef_a1_slope[QEL_MAX_MODES]; // A only
    alignas(64) double coef_a1_limit[QEL_MAX_MODES]; // A only
    alignas(64) double coef_a1_rest[QEL_MAX_MODES];  // A: coef_a1 held to its limit, unmodulated
    alignas(64) double coef_a2[QEL_MAX_MODES];
    alignas(64) double coef_c1[QEL_MAX_MODES];
    alignas(64) double coef_c1_slope[QEL_MAX_MODES]; // A only
    alignas(64) double coef_c1_limit[QEL_MAX_MODES]; // A only
    alignas(64) double coef_c1_rest[QEL_MAX_MODES];  // A: coef_c1 held to its limit, unmodulated
    alignas(64) double coef_c2[QEL_MAX_MODES];
    alignas(64) double coef_cpl[QEL_MAX_MODES];
    double cpl_sum;
    double cpl_gain_sum; // A only
    alignas(64) double state_y1[QEL_MAX_MODES];
    alignas(64) double state_y2[QEL_MAX_MODES];
    double tube_line_1[QEL_TUBE_LENGTH], tube_line_2[QEL_TUBE_LENGTH];
    int32_t write_1, read_2, read_1, write_2;
    double tube_interp[6];
    double tube_history[6]; // the last samples read from line 1; entry 0 unused
    double tube_reflection;
    double tube_lp_gain;
    double tube_lp_state;
    double pitch_term;       // pitch input times frequency_mod at the last computation
    double last_omega0;      // radians per sample at the last computation
    t_smooth_var decay_ramp; // seconds, between the undamped and damped decays
} t_qel_reso_side;

typedef struct t_qel_resonator
{
    t_module module;
    float sample_rate;
    t_qel_int topologie;
    int topologie_requested, topologie_current;
    t_qel_reso_params params_a;
    uint8_t params_dirty;
    uint8_t params_loaded; // a load or reset: the ramps jump
    int32_t control_countdown;
    int32_t ramp_countdown;
    int32_t damper_state; // 0 struck and held, 1 held, 2 released this sample, 3 released
    t_qel_reso_side side_a;
    t_qel_reso_params params_b;
    t_qel_reso_side side_b;
    double force_a1, force_a2, force_k1, force_k2, force_b0; // 80 Hz high-pass
    double force_w1, force_w2;
    int (*default_set_parameter)(t_module *m, t_message *message);
    int (*default_get_parameter)(t_module *m, int id, t_message *out);
} t_qel_resonator;

// The geometry in force, 50 to 58 (any other value builds the string table).
static inline int qel_geometry(const t_qel_reso_params *p)
{
    return p->type_current - p->type_base;
}
static inline bool qel_is_tube(int geometry)
{
    return geometry == QEL_TUBE_ODD || geometry == QEL_TUBE_ALL;
}
// Modes of a quality: 4, 17, 31, 71 (31 otherwise); the manual type 2, 3, 4 (1 otherwise).
int qel_resonator_mode_count(int geometry, int quality);

// Clears a resonator's mode states for its mode count and, when it is a tube, its lines.
void qel_resonator_clear_side(t_qel_reso_side *side, const t_qel_reso_params *p);

// Per-block constants.
typedef struct t_qel_block
{
    double sr, inv_sr, two_pi_sr;
    int damping_steps;
    float inv_damping_steps;
} t_qel_block;

static inline double qel_clamp(double v, double limit)
{
    return v < -limit ? -limit : (v > limit ? limit : v);
}

void qel_resonator_process(t_module *m, int n);
// The coefficients of A or B; frequency_changed clears the states of modes that move too high to
// be rescaled.
void qel_resonator_coefficients(t_qel_resonator *x, bool is_b, double pitch, bool frequency_changed,
                                const t_qel_block &b);
// Most samples a run renders at once: the samples between two updates.
#define QEL_RUN_LENGTH 64

// n output samples from the filtered force and the pitch modulation, n up to QEL_RUN_LENGTH;
// both resonators' states move on as the topology runs them.
void qel_resonator_render(t_qel_resonator *x, const double *force, const double *mod, double *out,
                          int n);
