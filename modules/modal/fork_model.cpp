/*
 * Sets up and retunes four two-pole resonators that ring in parallel. Creation takes the frequency
 * and damping of tone, tine and noise from one-mode strings solved at fixed lengths; the partial
 * has no string of its own and borrows the tine's values. Recomputation turns those values, the
 * tuning and the note state into the coefficients the per-sample filter reads, so it must run
 * after creation before anything sounds. Signal memory is kept apart from the coefficients, so
 * retuning does not cut off a ringing note.
 */
#include "modules/modal/fork_model.h"

#include "modules/dsp/fast_exp2.h"
#include "modules/modal/mode_matrix.h"
#include "modules/modal/mode_table.h"
#include "platform/text_scan.h"

#include <initializer_list>
#include <math.h>
#include <stdlib.h>

bool fork_string_section(float length, float sample_rate, float *omega, float *damping)
{
    t_mode_table *t = compute_string_modes(1, length, 100.0f, 0.01f, 10.0f, 0.0f);
    if (t == nullptr)
        return false;
    // With one mode each product X^T A X is a single number, so m[0], k[0] and c[0] are the modal
    // mass, stiffness and damping.
    double *xt = matrix_transpose(t->shapes, 1);
    double *mx = matrix_mul(t->mass_matrix, t->shapes, 1);
    double *kx = matrix_mul(t->stiffness_matrix, t->shapes, 1);
    double *cx = matrix_mul(t->damping_matrix, t->shapes, 1);
    double *m = matrix_mul(xt, mx, 1), *k = matrix_mul(xt, kx, 1), *c = matrix_mul(xt, cx, 1);
    const bool ok = m != nullptr && k != nullptr && c != nullptr;
    if (ok)
    {
        *omega = (float)sqrt(k[0] / m[0]) / sample_rate;
        *damping = (float)(2.0 * c[0] / m[0]);
    }
    for (double *p : {xt, mx, kx, cx, m, k, c})
        free(p);
    mode_table_free(t);
    return ok;
}

bool fork_model_create(const char *text, t_fork_model *f, char name[64])
{
    float rate = 0.0f;
    int buffer_size = 0;
    // The negated comparison also rejects a NaN rate. The buffer size only has to parse; nothing
    // below uses it.
    if (text == nullptr || text_scan(text, "%f %d %63s", &rate, &buffer_size, name) != 3 ||
        !(rate > 0.0f) || !isfinite(rate))
        return false;
    *f = t_fork_model{};
    if (!fork_string_section(0.1911169f, rate, &f->tone.omega, &f->tone.damping) ||
        !fork_string_section(0.0269266f, rate, &f->tine.omega, &f->tine.damping) ||
        !fork_string_section(0.13612479f, rate, &f->noise.omega, &f->noise.damping))
        return false;
    f->sample_rate = rate;
    f->release_time = 1.0f;
    for (t_fork_section *s : {&f->tone, &f->noise})
    {
        s->active = 1;
        s->amplitude = 1.0f;
        s->damping_per_sample = s->damping / rate;
    }
    t_fork_tine *tine = &f->tine;
    tine->active = tine->partial_active = 1;
    tine->amplitude = tine->tine_level = tine->partial_level = 1.0f;
    tine->damping_per_sample = tine->damping / rate;
    return true;
}

void fork_coefficients(float w, float d, float gain, float *b0, float *a1, float *a2)
{
    // w must not be 0, or this is 0 / 0. At w = pi/2 and d = 0.1, s is 0.637 and damped 0.0637,
    // giving a1 = 0 and a2 = 0.936 / 1.064 = 0.88.
    const float s = sinf(w) / w;
    const float damped = d * s;
    const float g0 = 1.0f / (1.0f + damped);
    *b0 = gain * s * g0;
    *a1 = -2.0f * cosf(w) * g0;
    *a2 = (1.0f - damped) * g0;
}

#define FORK_GAIN       7342.65f // 0.333 * 22050, over the rate
#define FORK_CHOKE      586.703613f
#define FORK_LN2        0.693147181f
#define FORK_TONE_LIMIT 2.8274333f // 0.9 pi
#define FORK_TINE_LIMIT 2.984513f  // 0.95 pi

void fork_model_recompute(t_fork_model *f, const t_fork_tuning *t, bool choke)
{
    const float rate = f->sample_rate;
    const float z = t->z, scale = t->damping_scale;
    const float gain = FORK_GAIN / rate;
    const bool held = f->note_on == 1;
    const float choked = FORK_CHOKE / rate;
    const float release = f->release_time * rate;

    t_fork_section *tone = &f->tone;
    float w = tone->omega * z, d = FORK_LN2 * tone->damping_per_sample * scale;
    bool over = w > FORK_TONE_LIMIT;
    if (!held)
    {
        // The held damping d bends the frequency here, so w2 must be formed before d is replaced
        // by the release or choke value. The choke flag has no effect on a held note.
        const float w2 = w * w + d * d;
        over = w2 > FORK_TONE_LIMIT * FORK_TONE_LIMIT;
        w = sqrtf(w2);
        d = choke ? choked : t->release[0] * scale / release;
    }
    tone->active = over ? 0 : 1;
    if (!over)
        fork_coefficients(w, d, gain * tone->amplitude, &tone->b0, &tone->a1, &tone->a2);

    t_fork_tine *tine = &f->tine;
    w = tine->omega * z;
    d = FORK_LN2 * tine->damping_per_sample * scale;
    if (!held)
    {
        w = sqrtf(w * w + d * d);
        d = choke ? choked : t->release[1] * scale / release;
    }
    tine->active = w > FORK_TINE_LIMIT ? 0 : 1;
    if (tine->active)
        fork_coefficients(w, d, gain * tine->tine_level * t->tracking, &tine->b0, &tine->a1,
                          &tine->a2);
    // The partial sits at 2.8169 times the tine's frequency and passes the limit once the tine is
    // above about 1.06 radians per sample, so it needs its own active flag.
    w = 2.8169f * tine->omega * z;
    d = 0.485203028f * tine->damping_per_sample * scale;
    if (!held)
    {
        w = sqrtf(w * w + d * d);
        d = choke ? choked : t->release[2] * scale / release;
    }
    tine->partial_active = w > FORK_TINE_LIMIT ? 0 : 1;
    if (tine->partial_active)
        fork_coefficients(w, d, gain * tine->partial_level * t->tracking, &tine->partial_b0,
                          &tine->partial_a1, &tine->partial_a2);

    t_fork_section *noise = &f->noise;
    // The noise section has no release branch: its damping ignores the note state, the choke and
    // the damping scale.
    w = noise->omega * t->noise_scale;
    noise->active = w > FORK_TONE_LIMIT ? 0 : 1;
    if (noise->active)
        fork_coefficients(w, FORK_LN2 * noise->damping_per_sample,
                          gain * noise->amplitude * fast_exp2(t->pitch * (noise->damp_freq - 1.0f)),
                          &noise->b0, &noise->a1, &noise->a2);
}

void fork_model_clear(t_fork_model *f)
{
    // The active flags stay as the last recomputation left them.
    f->excitation_1 = f->excitation_2 = 0.0f;
    f->tone.y1 = f->tone.y2 = 0.0f;
    f->tine.y1 = f->tine.y2 = 0.0f;
    f->tine.partial_y1 = f->tine.partial_y2 = 0.0f;
    f->noise.y1 = f->noise.y2 = 0.0f;
    f->note_on = 0;
    f->check_countdown = 0;
}
