// What the stereo resonator bodies share after their mode bank: the recompute counters and flags,
// the tube wave-guide (two circular lines, a fourth-order fractional delay, a far-end filter and
// an input high-pass), the type switch that builds a table or picks the tube, and the silent
// routine that stands in the process slot while a body is off.
#pragma once

#include "modules/modal/mode_bank.h"

#include <stdint.h>

#define TUBE_LINE_SIZE 2048
#define TUBE_LINE_MASK 2047

typedef struct t_resonator_tube
{
    float line_fwd[TUBE_LINE_SIZE];  // from the driven end to the far end
    float line_back[TUBE_LINE_SIZE]; // coming back
    int32_t fwd_write, back_read, fwd_read, back_write;
    float out_gain, loss;
    float lagrange[5]; // fractional-delay weights for the nodes -0.75, 0.25, 1.25, 2.25, 3.25
    float taps_fwd[5], taps_back[5]; // the last five samples read from each line, newest first
    float end_c0, end_c1, end_c2;    // far-end filter
    float end_in, end_out;           // its previous input and output
    float hp_prev, hp_gain, hp_coef; // input high-pass
} t_resonator_tube;

typedef struct t_resonator_body
{
    int32_t active_modes;
    int32_t exci_countdown;
    int32_t tube_countdown; // samples until the tube may recompute its delay
    int32_t listen_countdown;
    float last_pitch; // octaves, at the last full recompute
    bool damped;      // the damper input was at or below 0.1 at the last sample
    bool gate_armed;  // the gate was low, so its next high sample is a rising edge
    bool coefs_dirty, table_dirty, exci_dirty, listen_dirty, loss_dirty;
    bool tube_open;           // requested: open at both ends (type 7) or closed at one (type 6)
    bool tube_open_in_effect; // in use since the last full tube recompute
    bool module_on, clear_pending;
    t_resonator_tube tube;
} t_resonator_body;

// The body's geometry as its parameters give it, and its listening points with their x ramps.
typedef struct t_body_setup
{
    int type;
    float aspect;    // membrane and plate
    float manual[4]; // manual mode ratios
    t_smooth_var *left_ramp, *right_ramp;
    float left_x, left_y, right_x, right_y;
    t_mode_bank_process modes, tube, silent; // the body's process routines
} t_body_setup;

// Builds the table of the type (or selects the tube), puts the routine in the process slot (the
// silent one while off) and, with reset_states, clears the mode states and sets their last
// angular frequency to that of middle C.
void resonator_body_set_type(t_module *m, t_mode_bank *b, t_resonator_body *body,
                             const t_body_setup *s, bool reset_states);

// Clears the mode states and writes 512 zeros per output, once after the body was switched off.
void resonator_body_process_silent(t_module *m, t_mode_bank *b, t_resonator_body *body);

// Per-sample gate and damper inputs: the rising edge of the gate above 0.1; whether the damped
// state (damper at or below 0.1) changed.
static inline bool resonator_body_gate_edge(t_resonator_body *body, float gate)
{
    if (gate > 0.1f)
    {
        const bool edge = body->gate_armed;
        body->gate_armed = false;
        return edge;
    }
    body->gate_armed = true;
    return false;
}

static inline bool resonator_body_damper_changed(t_resonator_body *body, float damper)
{
    const bool now = damper <= 0.1f;
    const bool changed = now != body->damped;
    body->damped = now;
    return changed;
}

// Pitch in octaves above 261.62 Hz, held to [-5, 5.583333] (NaN to 0).
static inline float resonator_body_pitch(float frequency, float depth, float modulation)
{
    const float p = frequency + depth * modulation;
    return p >= -5.0f ? (p <= 5.583333f ? p : 5.583333f) : (p < -5.0f ? -5.0f : 0.0f);
}

// Far-end filter from the radius (m), the sample rate and the opening (1 for the closed tube).
void resonator_tube_end_filter(t_resonator_tube *t, float radius, float sample_rate, float opening);
// The 30 Hz input high-pass for the sample rate.
void resonator_tube_input_highpass(t_resonator_tube *t, float sample_rate);
// Lines cleared, the delay at 10 samples with a whole-sample tap, gains, taps and filters at rest.
void resonator_tube_reset(t_resonator_tube *t);
// Re-aims both lines at the delay D samples (rounded down past 0.75, held to 2 to 2046).
// Returns the whole delay Q.
int resonator_tube_aim(t_resonator_tube *t, float delay);
// exp(-0.0152893513 / (d 2^decay_mod_octaves 2^p)) for the decay time d.
float resonator_tube_loss(float d, float decay_mod_octaves, float p);

// One sample of the tube driven by the force; the far end's output (negated for the closed
// tube), before the output gain.
static inline float resonator_tube_step(t_resonator_tube *t, float force, bool open)
{
    const float *w = t->lagrange;
    float *tb = t->taps_back, *tf = t->taps_fwd;
    tb[4] = tb[3];
    tb[3] = tb[2];
    tb[2] = tb[1];
    tb[1] = tb[0];
    t->back_read = (t->back_read + 1) & TUBE_LINE_MASK;
    tb[0] = t->line_back[t->back_read];
    const float v = force - t->hp_coef * t->hp_prev;
    t->fwd_write = (t->fwd_write + 1) & TUBE_LINE_MASK;
    t->line_fwd[t->fwd_write] =
        t->hp_gain * (v - t->hp_prev) -
        0.999f * (w[0] * tb[0] + w[1] * tb[1] + w[2] * tb[2] + w[3] * tb[3] + w[4] * tb[4]);
    t->hp_prev = v;
    tf[4] = tf[3];
    tf[3] = tf[2];
    tf[2] = tf[1];
    tf[1] = tf[0];
    t->fwd_read = (t->fwd_read + 1) & TUBE_LINE_MASK;
    tf[0] = t->line_fwd[t->fwd_read];
    const float e = w[0] * tf[0] + w[1] * tf[1] + w[2] * tf[2] + w[3] * tf[3] + w[4] * tf[4];
    const float h = t->end_c1 * e + t->end_c2 * t->end_in - t->end_c0 * t->end_out;
    t->end_in = e;
    t->end_out = h;
    const float signed_h = open ? h : -h;
    t->back_write = (t->back_write + 1) & TUBE_LINE_MASK;
    t->line_back[t->back_write] = t->loss * signed_h;
    return signed_h;
}
