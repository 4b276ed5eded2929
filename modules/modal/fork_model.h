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

// The creation text "rate buffer name" and the model it gives: tone, tine and noise from one-mode
// strings, every section active with amplitude 1 and silent coefficients, release time 1, the
// check countdown at 0. False when the text does not parse, the rate is no positive number or the
// solver ran out of memory.
bool fork_model_create(const char *text, t_fork_model *f, char name[64]);

// The coefficients of one section from its angular frequency, damping term and gain.
void fork_coefficients(float w, float d, float gain, float *b0, float *a1, float *a2);

// Where a recomputation stands: the pitch P in octaves with z = 2^P, the factor of the held and
// released damping (2^P on the fork, 2^(P/2) on the piano), the factor of the noise's omega, the
// key-tracking gain of tine and partial, and the release constants of tone, tine and partial.
typedef struct t_fork_tuning
{
    float pitch;
    float z;
    float damping_scale;
    float noise_scale;
    float tracking;
    float release[3];
} t_fork_tuning;

// The coefficients of the four sections in the order tone, tine, partial, noise: held while
// `note_on` is 1, otherwise released, or choked when `choke` is set. A section whose frequency is
// over its limit (0.9 pi for tone and noise, 0.95 pi for tine and partial) falls silent and keeps
// its coefficients.
void fork_model_recompute(t_fork_model *f, const t_fork_tuning *t, bool choke);

// Clears the signal memory, `note_on` and the check countdown; the coefficients stay.
void fork_model_clear(t_fork_model *f);

// One two-pole step on the excitation difference d.
static inline float fork_step(float b0, float a1, float a2, float *y1, float *y2, float d)
{
    const float out = b0 * d - a1 * *y1 - a2 * *y2;
    *y2 = *y1;
    *y1 = out;
    return out;
}

// One sample of the active sections on the excitation e's two-sample difference: their sum.
static inline float fork_model_filter(t_fork_model *f, float e)
{
    const float d = e - f->excitation_2;
    float y = 0.0f;
    if (f->tone.active)
        y += fork_step(f->tone.b0, f->tone.a1, f->tone.a2, &f->tone.y1, &f->tone.y2, d);
    if (f->tine.active)
        y += fork_step(f->tine.b0, f->tine.a1, f->tine.a2, &f->tine.y1, &f->tine.y2, d);
    if (f->tine.partial_active)
        y += fork_step(f->tine.partial_b0, f->tine.partial_a1, f->tine.partial_a2,
                       &f->tine.partial_y1, &f->tine.partial_y2, d);
    if (f->noise.active)
        y += fork_step(f->noise.b0, f->noise.a1, f->noise.a2, &f->noise.y1, &f->noise.y2, d);
    f->excitation_2 = f->excitation_1;
    f->excitation_1 = e;
    return y;
}
