// The mode bank of the stereo resonator bodies: the mode table (ratios and sampled shapes), the
// per-mode gains, recursion coefficients and states, and the table builders per body geometry.
// It leads each body's record, so both bodies share the layout.
#pragma once

#include "modular/module.h"
#include "modules/dsp/smooth_var.h"

#include <stdint.h>

#define MODE_BANK_MAX_MODES  81
#define MODE_BANK_LANES      88 // the per-mode arrays, padded for the mode loop's groups of 8
#define MODE_BANK_RATIO_SIZE 162
#define MODE_BANK_SHAPE_SIZE 13122

typedef void (*t_mode_bank_process)(t_module *m, int n);

typedef struct t_mode_bank
{
    float sample_rate;                  // Hz
    t_mode_bank_process active_process; // the process slot's routine while the module is on
    int32_t mode_count;
    int32_t grid_points;         // along one side of the shape grid
    int32_t mode_count_selector; // 0, 1, 2, 3: 4, 16, 30, 70 modes; any other value 30
    float ratios[MODE_BANK_RATIO_SIZE];
    float shapes[MODE_BANK_SHAPE_SIZE]; // per mode: a line of points, or a grid row after row
    alignas(16) float listen_gain_left[MODE_BANK_LANES];
    alignas(16) float listen_gain_right[MODE_BANK_LANES];
    alignas(16) float exci_gain[MODE_BANK_LANES];
    alignas(16) float mode_gain[MODE_BANK_LANES];
    alignas(16) float coef_a1[MODE_BANK_LANES];
    alignas(16) float coef_a2[MODE_BANK_LANES];
    alignas(16) float state_y1[MODE_BANK_LANES];
    alignas(16) float state_y2[MODE_BANK_LANES];
    float last_omega[MODE_BANK_LANES];             // rad/s at the last coefficient update
    alignas(16) float heard_left[MODE_BANK_LANES]; // mode_gain * listen_gain_left
    alignas(16) float heard_right[MODE_BANK_LANES];
    bool heard_alike; // both heard weights the same in every lane: the right sums are the left
    bool two_d;       // the shapes are grids
    bool table_valid; // false while a tube type is selected
} t_mode_bank;

// The body types of the type parameter.
enum
{
    BODY_STRING = 0,
    BODY_FREE_BAR = 1,
    BODY_TUNED_BAR = 2,
    BODY_STRING_TOO = 3,
    BODY_MEMBRANE = 4,
    BODY_PLATE = 5,
    BODY_CLOSED_TUBE = 6,
    BODY_OPEN_TUBE = 7,
    BODY_MANUAL = 8
};

// 4, 16, 30 or 70 for selector 0 to 3, 30 for any other.
int mode_bank_mode_count(int selector);

// Whether type t is rendered by the tube routine.
static inline bool mode_bank_is_tube(int t)
{
    return t == BODY_CLOSED_TUBE || t == BODY_OPEN_TUBE;
}

// Fills the table of modal type t (any value but the tubes; unknown values are strings) for the
// selector's mode count, aspect ratio r for membrane and plate and the four manual values, clears
// the excitation gains and marks the table valid.
void mode_bank_build_table(t_mode_bank *b, int t, float r, const float manual[4]);

// Both listening gains at (left_x, left_y) and (right_x, right_y).
void mode_bank_listen_gains(t_mode_bank *b, float left_x, float left_y, float right_x,
                            float right_y);
// The listening kernel: both x ramps jump to their parameters' values, then both gains.
void mode_bank_update_listen_gains(t_mode_bank *b, t_smooth_var *left, float left_x, float left_y,
                                   t_smooth_var *right, float right_x, float right_y);

// Silences the modes from `active` to the end of their group of 8: the mode loop runs whole groups.
void mode_bank_mute_from(t_mode_bank *b, int active);

// The output weights as heard: mode gain times listening gain, for every lane. Called whenever
// either changes.
void mode_bank_refresh_heard(t_mode_bank *b);

// One sample of the first `active` modes (rounded up to a group of 8) driven by the force: each
// mode's two-pole recursion, and its output difference summed with the heard weights at both
// listening points.
void mode_bank_run(t_mode_bank *b, int active, float force, float *left, float *right);
// mode_bank_run for two successive samples at once, with the same result.
void mode_bank_run_pair(t_mode_bank *b, int active, const float force[2], float left[2],
                        float right[2]);
// mode_bank_run for four successive samples at once, with the same result.
void mode_bank_run_quad(t_mode_bank *b, int active, const float force[4], float left[4],
                        float right[4]);
// mode_bank_run for eight successive samples at once, with the same result.
void mode_bank_run_eight(t_mode_bank *b, int active, const float force[8], float left[8],
                         float right[8]);

// Clears the states of the table's modes.
void mode_bank_clear_states(t_mode_bank *b);
