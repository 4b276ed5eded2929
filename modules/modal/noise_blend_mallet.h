// The noise-blend mallets: a pulse from a resonant low-pass tuned by the stiffness, blended with
// high-passed white noise by a balance set at each strike. qel_mallet and vd_mallet share the
// record and every callback; a type brings its pulse gain and its balance law.
#pragma once

#include "modular/module.h"

typedef struct t_noise_blend_law
{
    const char *type_name;
    // The pulse filter's gain constant at a sample rate.
    float (*pulse_gain)(float sample_rate);
    // The noise share for the balance control v, at a trigger message's strike or an edge's.
    float (*balance)(float v, bool requested);
} t_noise_blend_law;

// "rate buffer name"; null when the text does not parse or the rate is no positive number.
t_module *noise_blend_mallet_create(const char *text, const t_noise_blend_law *law);
