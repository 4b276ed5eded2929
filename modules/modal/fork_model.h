// The tine model of the fork and the electric piano: parallel two-pole sections (tone, tine with
// its partial, noise) driven by the excitation's two-sample difference, whose damping switches
// between held, released and choked.
#pragma once

typedef struct t_fork_section
{
    int active; // 1 while the frequency is below the section's limit
    float damp_freq;
    float amplitude;
    float damping_per_sample;
    float damping; // per second
    float omega;   // radians per sample
    float b0, a1, a2;
    float y1, y2;
} t_fork_section;

typedef struct t_fork_tine
{
    int active;
    float damp_freq;
    float amplitude;
    float tine_level;
    float damping_per_sample;
    float damping;
    float omega;
    float b0, a1, a2;
    float y1, y2;
    int partial_active;
    float partial_level;
    float partial_b0, partial_a1, partial_a2;
    float partial_y1, partial_y2;
} t_fork_tine;

typedef struct t_fork_model
{
    float sample_rate;
    int note_on;
    int check_countdown;
    float release_time;
    float excitation_1, excitation_2;
    t_fork_section tone;
    t_fork_tine tine;
    t_fork_section noise;
    float last_pitch;
    float last_noise_pitch;
} t_fork_model;

// Angular frequency (radians per sample) and damping (per second) of a one-mode string of the
// given length scaled to the rate; false when the solver ran out of memory.
bool fork_string_section(float length, float sample_rate, float *omega, float *damping);

// The coefficients of one section from its angular frequency, damping term and gain.
void fork_coefficients(float w, float d, float gain, float *b0, float *a1, float *a2);

// One two-pole step on the excitation difference d.
static inline float fork_step(float b0, float a1, float a2, float *y1, float *y2, float d)
{
    const float out = b0 * d - a1 * *y1 - a2 * *y2;
    *y2 = *y1;
    *y1 = out;
    return out;
}
