// The two-pole resonator shared by the fixed and the modulated filters: coefficients from an angle
// w (radians per sample) and a damping z, 100-step ramps of both revised on every 12th sample, and
// the messages, answers and state lines common to the types built on it.
#pragma once

#include "modular/module.h"
#include "modules/dsp/smooth_var.h"

#include <stddef.h>
#include <stdint.h>

#define RESONATOR_MAX_OMEGA 2.8274333f // 0.9 pi

// What sets one resonator type apart from the others.
typedef struct t_resonator_kind
{
    const char *type_name;
    int band;      // 1: band-pass coefficients, centre saved in cycles per sample
    int modulated; // 1: inputs 2 and 3 with ids 3 to 5 and their state lines
    int fixed;     // 1: the creation text gives the damping itself; no message, no state
} t_resonator_kind;

typedef struct t_resonator
{
    float sample_rate;
    float cutoff;         // Hz, as last set
    t_smooth_var omega;   // radians per sample
    t_smooth_var damping; // z, held inside 0 < z < 1
    float gain;           // low-pass G or band-pass b0
    float feedback1;      // a1
    float feedback2;      // a2
    float modulation1;    // octaves per unit of input 2
    float modulation2;    // octaves per unit of input 3, signed by the inverter
    float inverter;       // +1 or -1
    int32_t control_countdown;
    const t_resonator_kind *kind;
} t_resonator;

// The head of every resonator type's record.
typedef struct t_resonator_module
{
    t_module module; // engine header; first, so the engine frees the whole block
    t_resonator r;
} t_resonator_module;

// sqrt(1 - z^2) needs 0 < z < 1; every value the curves give lies inside. NaN passes unchanged,
// and the ramps ignore it.
float resonator_hold_damping(float z);
// The damping of a creation text's resonance: 0 gives 0.99012, 50 about 0.0001.
float resonator_damping_of_resonance(float resonance);

// A record of `size` bytes for the creation text "rate buffer cutoff resonance name", with the
// kind's message, answer, state and rate slots installed; null when the text is unusable (a rate
// or cutoff that is not positive and finite, a resonance that is no number).
t_resonator_module *resonator_create(const char *text, const t_resonator_kind *kind, size_t size);
void resonator_set_coefficients(t_resonator *r, float w, float z, int band);

// Counts one sample; true on the sample that finds the countdown below 0 (every 12th).
static inline bool resonator_control_due(t_resonator *r)
{
    if (r->control_countdown-- >= 0)
        return false;
    r->control_countdown = 10;
    return true;
}

// Steps both ramps; true when either moved.
static inline bool resonator_step_ramps(t_resonator *r)
{
    const bool w = r->omega.step();
    const bool z = r->damping.step();
    return w || z;
}

// The update of the modulated types: ramps step, the modulation (octaves) moves w, held at 0.9 pi.
void resonator_modulate(t_resonator *r, float in2, float in3, int band);
