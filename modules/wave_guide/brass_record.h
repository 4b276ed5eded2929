// The brass model's record: a lip oscillator with its resonance filter coupled to a bore that is
// modelled per MIDI note by delays and impedance filters, per-note lip tables and the playing
// state of the process. Shared by the creator, the parameter reaction and the design routines.
#pragma once

#include "modular/module.h"
#include "modules/dsp/zeroed_block.h"
#include "parameters/ArrayParameter.h"
#include "parameters/Parameter_T.h"

#include <emmintrin.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#define BRASS_NOTES      128
#define BRASS_LINE_SIZE  8192
#define BRASS_LINE_MASK  (BRASS_LINE_SIZE - 1)
#define BRASS_MAX_DELAY  8186
#define BRASS_TANH_SIZE  655360 // steps; the table holds two entries more
#define BRASS_TWO_PI     6.28318530717958
#define BRASS_DEG_TO_RAD 0.017453292519943278

typedef Parameter_T<LinearDriver, ParameterFloatValue> t_brass_float;
typedef Parameter_T<LinearDriver, ParameterIntValue> t_brass_int;

// One value per MIDI velocity index of a note.
typedef struct t_note_vel_control
{
    double velocity[BRASS_NOTES];
} t_note_vel_control;

// The six lines of the process: the four histories and two work lines.
enum
{
    BRASS_PRESSURE_LINE,
    BRASS_FLOW_LINE,
    BRASS_LIP_LINE,
    BRASS_TRACKING_LINE,
    BRASS_WORK_LINE_1,
    BRASS_WORK_LINE_2,
    BRASS_LINE_COUNT
};

// Envelope, wheel, takeover, tuning-run and pitch states of the process; the numbers are stored.
enum
{
    BRASS_ATTACK = 87,
    BRASS_DECAY = 88,
    BRASS_HOLD = 89,
    BRASS_RELEASE = 90,
    BRASS_BREATH_MODE = 97,
    BRASS_KEYBOARD_MODE = 98,
    BRASS_VELOCITY_LEVEL = 99,
    BRASS_WHEEL_LEVEL = 100,
    BRASS_WAIT_RISE = 101,
    BRASS_WAIT_FALL = 102,
    BRASS_WHEEL_FOLLOWS = 103,
    BRASS_NO_NOTE = 104,
    BRASS_TARGET_ZETA = 108,
    BRASS_TARGET_FLOW = 109,
    BRASS_TUNING_IDLE = 110,
    BRASS_FIND_FLOW = 114,
    BRASS_PROBE_UP = 115,
    BRASS_PROBE_DOWN = 116,
    BRASS_SETTLE = 117,
    BRASS_REATTACK = 118,
    BRASS_CLIMB = 119,
    BRASS_DESCEND = 120,
    BRASS_IN_TUNE = 123,
    BRASS_UNDECIDED = 124,
    BRASS_TOO_HIGH = 125,
    BRASS_TOO_LOW = 126
};

// A linear ramp: the current value moves by step until it is within one step of the target.
typedef struct t_brass_ramp
{
    double current, target, step;
} t_brass_ramp;

// A glide of one driven variable towards a target, with the per-note table it takes it from.
typedef struct t_brass_tuning_glide
{
    const float *source; // per-note table the target comes from at a note-on
    double *driven;      // the variable the glide moves
    double increment;    // per sample
    double target;
} t_brass_tuning_glide;

// The lip resonance design: delays and the twelve coefficients c1, c2, c3, cM, cM1, c6, g1, g2,
// g3, g4, gM1, g6.
typedef struct t_brass_reed_set
{
    int32_t delay;       // M, samples
    int32_t phase_delay; // D, samples
    double filter[12];
} t_brass_reed_set;

typedef struct t_brass
{
    t_module module; // engine header; first, so the engine frees the whole block

    // Rate and lines
    float sample_rate;          // Hz, from the creation text; brass_set_sample_rate replaces it
    t_zeroed_block line_memory; // the lines one after another, as floats for the page marks
    double *lines[BRASS_LINE_COUNT]; // BRASS_LINE_SIZE doubles each, in the line memory
    int32_t write_index;             // 0 .. 8191
    double line_peak; // the largest magnitude the pressure and flow lines took since clearing
    double rate;      // the creation rate, kept for the filters and lengths
    double period;
    double nyquist;
    double min_reed_frequency; // rate / 16382: the longest lip delay the lines hold

    // Delay note tables (samples)
    int32_t *bore_delay;           // computed bore delay per note
    int32_t *secondary_bore_delay; // computed register delay per note
    int32_t *tube_D;               // tuned bore delay at 44,100 Hz
    int32_t *tube_D_copy;
    int32_t *tube_delay; // played bore delay at the current sample rate
    int32_t *reg_D;      // tuned register delay at 44,100 Hz
    int32_t *reg_delay;  // played register delay at the current sample rate
    ArrayParameter<int> tube_D_param, reg_D_param;

    // Note filter records
    double (*bore_filters[4])[6];       // direct q0..q5, reflect r0..r4, feedback s1..s5 (entry 0
                                        // unused), reflect feedback p0..p4
    double (*unused_filters[2])[6];     // zeroed, read by nothing
    double (*tracking_band_pass[2])[5]; // denominator (1, a1..a4), numerator (b0..b4)
    double (*note_band_pass[2])[3];     // second-order band-pass with Q 1
    double (*transient_low_pass[2])[3]; // denominator (1, a1, a2), numerator (b0, b1, b2)
    double *output_pole;                // radiation one-pole a per note
    double *output_gain;                // 1 - a
    unsigned char *work_blocks[2];

    // Mouthpiece and radiation
    int32_t radiation_delay[4]; // d0..d3
    double radiation_coef[11];  // c0, cp0..cp4, cu0..cu4
    double cone_apex_distance;  // metres; 1e10 for a cylinder
    double radiation_prev, output_prev;

    // Bore and embouchure group
    t_brass_float loss_embouchure_rad;
    double reference_pitch; // Hz at note 69
    t_brass_float tube_radius;
    int32_t current_note, previous_note, note_spare_1, note_spare_2;
    t_brass_int overblow_note;
    double tube_theta; // radians
    t_brass_float tube_theta_degree;
    t_brass_int tube_extremity, radiation_losses, reset_instrument, tune_instrument,
        localized_variables, choc, breath, breath_tune, tuning_variable, mod_wheel, coarse,
        full_range, mode, dump_instrument, impedance, strong_reed, corresp_table;
    double extremity_sign;
    t_brass_float embouchure_length, embouchure_radius, embouchure_conicity;
    double embouchure_theta; // radians
    t_brass_float cup_radius, embouchure_gain, tube_losses_gain, loss_embouchure,
        breath_sensitivity;
    int32_t breath_tune_flag;
    t_brass_int piston, pitchbase;
    t_brass_float burger_coef;
    double radiation_sign;
    t_brass_float tube_radius_rad;
    int32_t strong_reed_flag;
    int32_t localized_flag;
    t_brass_float z_cor, vibrato_gain_gamma, vibrato_gain_zeta;

    // Reed group
    t_brass_reed_set reed; // reed_delay, reed_phase_delay and reed_filter
    t_brass_float ap;
    t_brass_float Psi;
    double reed_omega; // 2 pi times the reed frequency, rad/s
    t_brass_float reed_gain, reed_opening, reed_viscosity;
    double mode_sign, choc_sign, coarse_flag;
    int32_t full_range_flag;
    t_brass_float reed_flow_inertia, noise_gain, noise_color;
    double initial_draw; // the creation's draw from the shared generator
    t_brass_float intepolation_time, legato_intepolation_time;

    // Glide group
    int32_t glide_steps;
    double glide_rate;
    int32_t interpolation_steps;
    double interpolation_rate;
    double slow_tune_rate, fast_tune_rate; // 10 / rate and 50 / rate
    int32_t legato_steps;
    double legato_rate;
    int32_t reed_glide_steps;
    double delay_current, delay_target, delay_increment;
    double reed_delay_current, reed_delay_target, reed_delay_increment;
    double gamma_meter_value;
    double zeta_value;
    t_brass_float zeta;
    t_brass_tuning_glide tuning_glide[2];
    float zeta_note[BRASS_NOTES];

    t_note_vel_control zeta_tuning[BRASS_NOTES];
    ArrayParameter<t_note_vel_control> zeta_tuning_param;

    // Pitch-tracking and tuning group
    t_brass_float hole_closing_time, reed_slide_time;
    double closing_step, reed_slide_step;
    double note_fade, phase_fade, slide_fade; // the three reed fade values
    t_brass_reed_set previous_reed;
    t_brass_int pitch_tracking;
    t_brass_float pitch_tracking_bp_Q, pitch_tracking_bp_width, pitch_detected;
    t_brass_float tuning_param_first_step;
    t_brass_int correct_pitch;
    int32_t correct_pitch_flag;
    int32_t length_correction[BRASS_NOTES];
    ArrayParameter<int> length_correction_param;
    int32_t length_correction_copy[BRASS_NOTES];
    t_brass_int length_correction_minus, length_correction_plus, transient_nb_periods,
        pitchtrack_wait, tuning_switch;
    int32_t tuning_mode;
    double noise_filter[5]; // D, 1/D, a1, a2, b
    double noise_k;         // the K the breath-noise filter was designed for; 0 before the first
    double noise_level;
    t_brass_float register_hole;
    t_brass_float attack1_time, attack_mod, sustain_time, sustain_time_auto, attack2_time,
        release_time, release_time_auto;
    int32_t attack_length, attack2_length, release_length, auto_release_length, sustain_length;
    double attack_rate, attack2_rate, release_rate, auto_release_rate, sustain_rate;
    int32_t transient_flag;
    t_brass_int transient_filter;
    t_brass_float tr_filter_Q;

    // Note tables of the tuning computation
    int32_t note_corresp_table[BRASS_NOTES];
    const double *tanh_table; // shared by all instances, read-only
    int32_t note_map_a[BRASS_NOTES], note_map_b[BRASS_NOTES];
    double note_resonance[BRASS_NOTES]; // bore length per note, metres
    double note_frequency[BRASS_NOTES];
    double note_period[BRASS_NOTES];

    // Selector tables
    float gamma_coef[BRASS_NOTES];
    ArrayParameter<float> gamma_coef_param;
    t_brass_float gamma_selector;
    float gamma_min[BRASS_NOTES];
    ArrayParameter<float> gamma_min_param;
    t_brass_float gamma_min_selector;
    float gamma_max[BRASS_NOTES];
    ArrayParameter<float> gamma_max_param;
    t_brass_float gamma_max_selector;
    double gamma_span; // gamma_max_selector - gamma_min_selector at creation
    ArrayParameter<int> note_corresp_table_param;
    t_brass_int note_selector;
    t_brass_float gamma_meter;
    t_brass_float frequency_shift;
    float freq_shift[BRASS_NOTES];
    ArrayParameter<float> freq_shift_param;
    t_brass_float reed_frequency;
    float reed_freq[BRASS_NOTES];
    ArrayParameter<float> reed_freq_param;
    t_brass_float reed_phase_lag;
    float reed_deph[BRASS_NOTES];
    ArrayParameter<float> reed_deph_param;
    t_brass_float reed_quality_factor;
    float reed_Q[BRASS_NOTES];
    ArrayParameter<float> reed_Q_param;
    t_brass_float reed_mu;
    float reed_mass[BRASS_NOTES];
    ArrayParameter<float> reed_mass_param;
    t_brass_float reed_H;
    float reed_height[BRASS_NOTES];
    ArrayParameter<float> reed_height_param;
    t_brass_float reed_W;
    float reed_width[BRASS_NOTES];
    ArrayParameter<float> reed_width_param;
    float note_stiffness[BRASS_NOTES]; // (W H)^2 Psi 0.1032e-6 / r^4
    float note_bernoulli[BRASS_NOTES]; // mu H Psi 1.32367e-7 f^2
    float baU_pitch[BRASS_NOTES];
    ArrayParameter<float> baU_pitch_param;

    t_note_vel_control reed_baU[BRASS_NOTES];
    ArrayParameter<t_note_vel_control> reed_baU_param;
    t_brass_float U_a;
    double u_a_value;
    t_brass_int tuning_done_led;
    int32_t tuning_done[BRASS_NOTES];
    ArrayParameter<int> tuning_done_param;
    t_brass_int tuning_reset, vel_ref;
    int32_t vel_ref_tuning[BRASS_NOTES];
    ArrayParameter<int> vel_ref_tuning_param;
    t_brass_float gamma_ref;
    float gamma_ref_tuning[BRASS_NOTES];
    ArrayParameter<float> gamma_ref_tuning_param;
    int32_t tuning_target; // 108 the tuning drives zeta, 109 U_a
    int32_t tuning_codes[3];
    double flow_bounds[2], zeta_bounds[2]; // the stored search limits
    double tuned_low, tuned_high;
    int32_t noise_length; // 10 ms of samples

    // Playing state of the process
    int32_t control_mode;                                // 98 keyboard, 97 breath
    int32_t wheel_mode;                                  // the mod-wheel switch
    int32_t envelope_state;                              // 87 .. 90
    int32_t wheel_state;                                 // 99, 100
    int32_t takeover_state;                              // 101 .. 104
    int32_t tuning_state;                                // 110, 114 .. 120
    int32_t pitch_verdict;                               // 123 .. 126
    double gamma, gamma_target, gamma_step, gamma_level; // the effective gamma is gamma_meter_value
    t_brass_ramp lip_stiffness_k, lip_bernoulli_x;
    double register_gain, previous_register_gain;
    int32_t velocity_index, wheel_index;
    double last_wheel, last_velocity;
    int32_t zeta_walk_length;
    double zeta_walk_rate;
    int32_t wheel_first_move, note_active, rest_count, hold_count, reattack_pending;
    double reattack_level, gate_previous;
    double noise_x1, noise_x2, noise_y1, noise_y2;
    double transient_x1, transient_x2, transient_y1, transient_y2;
    double ak_prev, flow_correction, offset_flow_1, offset_flow_2;

    // Pitch measurement and tuning run
    int32_t crossing_timer, crossing_count, evaluate, crossing_valid, transient_length,
        transient_count, transient_done, first_step, stable, run_frames, direction;
    double crossing_fraction, measured_period, pitch_ratio, frequency_error, previous_error, peak,
        crossing_slope, previous_value, stable_time, peak_threshold;
    double *tuned_ptr;           // the variable the pitch correction moves
    t_note_vel_control *row_ptr; // the note's row the tuning run fills
    double *row_values;
} t_brass;

// Design routines over the record; each recomputes what it names from the current parameters.
void brass_design_lip_filter(t_brass *x);
void brass_build_note_low_passes(t_brass *x);
void brass_build_note_band_passes(t_brass *x);
void brass_build_note_band_pass_q1(t_brass *x);
void brass_compute_impedance(t_brass *x);
void brass_compute_note_impedance(t_brass *x, double length, int note);
void brass_compute_note_zeta(t_brass *x);
void brass_compute_note_zeta_table(t_brass *x); // the table alone, without the ramp
void brass_compute_note_stiffness(t_brass *x);
void brass_compute_note_bernoulli(t_brass *x);
void brass_reset_instrument(t_brass *x);
void brass_tune_instrument(t_brass *x);
void brass_tune_valves(t_brass *x);

void brass_parameter_changed(t_module *m, int id, intptr_t kind);
void brass_process(t_module *m, int n);
// The tuning run's start at a note-on and its step in every keyboard frame while it is on.
void brass_start_tuning_run(t_brass *x);
void brass_tuning_frame_step(t_brass *x);
// The breath noise's level and its filter for the blowing pressure `flow`, from the lips' values.
void brass_update_lip_filter(t_brass *x, double flow);
// The lines to zero, and with them their peak (line_peak bounds what they hold).
void brass_clear_lines(t_brass *x);
void brass_clear_buffers(t_brass *x);
// The lip opening's smooth ramp: it follows max(v, 0) with a corner of width epsilon, shifted by
// the corner term w0 so that s(-4) = 0.
inline double brass_ramp_corner(double epsilon)
{
    return 4.0 * (0.5 - atan(4.0 / epsilon) * 0.31830988618379);
}

inline double brass_smooth_ramp(double epsilon, double w0, double v)
{
    return (0.31830988618379 * atan(v / epsilon) + 0.5) * v + w0;
}

// tanh from the table at steps of 2^-16; from |v| of 10 on it is +-1, and 0 for no number. The
// table holds two entries past its steps, 1 and 0, for those ends, so that the lookup takes no
// branch on the value. Below the end the conversion truncates a positive position, which is its
// floor. Below 0 the entry's sign bit is flipped, which is the product with -1 for every entry,
// in one bit operation rather than a product: the lookup sits on the path from one sample's flow
// to the next.
inline double brass_tanh_lookup(const double *table, double v)
{
    const double k = fabs(v) * 65536.0 + 0.5;
    // A 64-bit index spares the widening of a 32-bit conversion before the load.
    const int64_t end = v == v ? BRASS_TANH_SIZE : BRASS_TANH_SIZE + 1;
    const int64_t j = k < BRASS_TANH_SIZE ? (int64_t)k : end;
    const __m128d below = _mm_cmplt_sd(_mm_set_sd(v), _mm_setzero_pd());
    const __m128d flip = _mm_and_pd(below, _mm_set_sd(-0.0));
    return _mm_cvtsd_f64(_mm_xor_pd(_mm_load_sd(table + j), flip));
}

// A time in ms as a length in samples of the creation rate (at least 1), and the per-sample step
// of a fade of that time.
int32_t brass_time_length(const t_brass *x, float ms);
double brass_time_step(const t_brass *x, float ms);
// 2^((n - 69) / 12), as the note filters and the bore compute it (note 0 from a constant).
double brass_note_ratio(int n);
// Whether two values are the same to the bit: a design redone only on a change compares so, since
// a change of sign of zero counts and no-number values compare unequal otherwise.
inline bool brass_same_bits(double a, double b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// The lips' values the breath noise takes, which stay between note-ons and parameter changes:
// a block takes them once and steps with them every frame. The step keeps its last level and K
// with the pressure they were worked out for, since the pressure mostly holds.
typedef struct t_brass_noise_terms
{
    double height, mass, omega, gain;
    double color; // 2 pi T times the noise colour, over the height: K's factor of sqrt(s)
    double flow, level, k;
    bool known; // whether level and k are those of flow
} t_brass_noise_terms;
void brass_noise_terms(const t_brass *x, t_brass_noise_terms *terms);
void brass_design_noise_filter(t_brass *x, double k);
inline void brass_noise_step(t_brass *x, t_brass_noise_terms &n, double flow)
{
    if (!n.known || !brass_same_bits(flow, n.flow))
    {
        const double h = n.height;
        const double s = flow * 0.0016666666004392862 * n.omega * n.omega * h * n.mass;
        // A closed lip (H = 0) makes no breath noise; K takes its lower limit.
        n.level = h == 0.0 ? 0.0 : s * n.gain * 0.00036000001430511479;
        double k = h == 0.0 || !(s > 0.0) ? 0.0 : sqrt(s) * n.color;
        if (!(k >= 100.0))
            k = 100.0;
        n.k = k;
        n.flow = flow;
        n.known = true;
    }
    x->noise_level = n.level;
    // The design follows K alone, which mostly rests at its limit: it is redone on a change.
    if (!brass_same_bits(n.k, x->noise_k))
        brass_design_noise_filter(x, n.k);
}

// The pitch measurement's frame with the band-passed pressure t and its previous value t1: in
// line, since most frames only count; the correction's frame and an upward crossing are out of
// line.
void brass_pitch_correction_frame(t_brass *x, double t);
void brass_pitch_crossing(t_brass *x, double t, double t1);
inline void brass_measure_pitch(t_brass *x, double t, double t1)
{
    if (x->note_active == 0)
        return;
    x->crossing_timer += 1;
    if (x->correct_pitch_flag != 0)
        brass_pitch_correction_frame(x, t);
    if (t >= 0.0 && t1 < 0.0)
        brass_pitch_crossing(x, t, t1);
}
