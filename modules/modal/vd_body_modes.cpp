// The coefficients and excitation gains of the stereo resonator bodies' mode banks: per mode a
// two-pole resonator at the stretched ratio of the pitch, its damping tilted by the tone, and the
// excitation point jittered by a normal deviate from the engine's random source.
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/modal_finite.h"
#include "modules/modal/resonator_kernels.h"
#include "modules/modal/vd_body.h"

#include <algorithm>
#include <math.h>

namespace
{
float decay_factor(const t_vd_recompute &r, float l, float d, float g, float tone)
{
    const float dm = r.decay_octaves;
    const float e = tone < 0.0f ? -(dm + tone * l) : -(dm + tone * (l - 5.0f));
    const float delta = d * fast_exp2(e);
    return r.damped ? delta * g : delta;
}

} // namespace

void vd_body_take_inharmonicity(t_vd_body *x, float input)
{
    const float i = x->p.inharmonicity.getValue() + x->p.inharm_opening_mod.getValue() * input;
    x->effective_inharmonicity = std::clamp(i * i * i, -1.0f, 1.0f);
}

void vd_body_coefficients(t_vd_body *x, const t_vd_recompute &r)
{
    t_mode_bank *b = &x->bank;
    const t_vd_body_parameters &p = x->p;
    const float inharm = x->effective_inharmonicity;
    const float decay = p.decay.getValue();
    const float d = 8.0f / decay;
    const float g = decay / ((decay - 0.05f) * p.decay_muted.getValue() + 0.05f);
    const float tone = r.tone;
    const float amp = p.amp.getValue(), amp_freq = p.amp_freq.getValue();
    const float amp_mod = r.amp_octaves;
    const float fs = b->sample_rate, limit = 2.61799383f * fs; // 5 pi / 6 of the rate
    const float pitch = fast_exp2(r.pitch);
    const int previous = x->body.active_modes;
    float rescale = 1.0f;
    for (int k = 0; k < b->mode_count; ++k)
    {
        const float l = 1.44269502f * logf(b->ratios[k]);
        const float w = 1643.807f * b->ratios[k] * pitch * fast_exp2(inharm * l);
        if (!(w < limit))
        {
            x->body.active_modes = k;
            mode_bank_mute_from(b, k);
            x->hp_term_on = false;
            x->body.coefs_dirty = false;
            x->body.last_pitch = r.pitch;
            return;
        }
        if (k < previous)
        {
            rescale = b->last_omega[k] / w;
            const float y1 = b->state_y1[k], y2 = b->state_y2[k];
            b->state_y1[k] = rescale * y1;
            b->state_y2[k] = rescale * y1 - (y1 - y2);
        }
        else
            b->state_y1[k] = b->state_y2[k] = 0.0f;
        b->last_omega[k] = w;
        const float delta = decay_factor(r, l, d, g, tone);
        const float theta = w / fs;
        const float bw = sinf(theta) * delta * (3.14159274f / (3.14159274f - theta)) / w;
        const float n = 1.0f / (1.0f + bw);
        b->mode_gain[k] =
            bw / (2.0f * delta) * amp * n * fast_exp2(amp_mod + (l - 2.0f) * amp_freq);
        b->coef_a1[k] = -2.0f * n * cosf(theta);
        b->coef_a2[k] = (1.0f - bw) * n;
    }
    x->body.active_modes = b->mode_count;
    mode_bank_mute_from(b, b->mode_count); // and the heard weights
    // The term above the last mode.
    const int q = b->mode_count - 1;
    const float w = b->last_omega[q], theta = w / fs;
    const float l = 1.44269502f * logf(b->ratios[q]);
    if (x->hp_term_on)
    {
        const float s1 = x->hp_s1, s2 = x->hp_s2;
        x->hp_s1 = rescale * s1;
        x->hp_s2 = rescale * s1 - (s1 - s2);
    }
    else
        x->hp_s1 = x->hp_s2 = 0.0f;
    const float delta = decay_factor(r, l, d, g, tone);
    const float bq = sinf(theta) * delta * (100.530968f / (3.14159274f - theta)) / w; // 32 pi
    const float nq = 1.0f / (1.0f + bq);
    const float c = cosf(theta);
    x->hp_gain = amp * 0.5f * (c + 1.0f) * nq * fast_exp2((l - 2.0f) * amp_freq + amp_mod) / w;
    x->hp_c1 = -2.0f * c * nq;
    x->hp_c2 = (1.0f - bq) * nq;
    x->hp_term_on = true;
    x->body.coefs_dirty = false;
    x->body.last_pitch = r.pitch;
}

void vd_body_excitation(t_vd_body *x, float lo, float hi, float x4, float x5)
{
    t_mode_bank *b = &x->bank;
    const t_vd_body_parameters &p = x->p;
    const float xc = std::clamp(p.exci_x.getValue() + p.exci_x_mod.getValue() * x4, lo, hi);
    const float u1 = (float)rand15(), u2 = (float)rand15();
    const float g = sqrtf(-2.0f * logf(1.0f - u1 / 32768.0f)) *
                    cosf((1.0f - u2 / 32768.0f) * 6.28318548f); // a normal deviate
    const float err = p.exci_error.getValue();
    const float s = 0.2f * err * err;
    float at;
    if (g >= 0.0f)
    {
        const float spread = xc + s > 1.0f ? 1.0f - xc : s;
        at = spread * g + xc;
        if (at > 1.0f)
            at = 2.0f - at;
    }
    else
    {
        const float spread = xc - s < 0.0f ? xc : s;
        at = fabsf(spread * g + xc);
    }
    at = std::clamp(at, 0.02f, 0.98f);
    const float y = std::clamp(p.exci_y.getValue() + p.exci_y_mod.getValue() * x5, 0.05f, 0.95f);
    resonator_shape_gains(b->shapes, b->mode_count, b->grid_points, b->two_d, at, y, b->exci_gain);
}

namespace
{
// The modes, the term above them and the outputs of the N samples from j.
template <int N>
void render_samples(t_vd_body *x, const t_vd_body_block &k, int j)
{
    float force[N], sum_l[N], sum_r[N], t[N] = {};
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        force[i] = modal_finite(k.force[j + i]);
    t_mode_bank *b = &x->bank;
    const int active = x->body.active_modes;
    if (N == 8)
        mode_bank_run_eight(b, active, force, sum_l, sum_r);
    else if (N == 4)
        mode_bank_run_quad(b, active, force, sum_l, sum_r);
    else if (N == 2)
        mode_bank_run_pair(b, active, force, sum_l, sum_r);
    else
        mode_bank_run(b, active, force[0], sum_l, sum_r);
    if (x->hp_term_on)
    {
        // The term above the last mode: the second difference of a damped two-pole resonance
        // driven by the force (plus the offset, which keeps it off denormal numbers). Its state
        // is held in locals, which the output stores cannot alias.
        float s1 = x->hp_s1, s2 = x->hp_s2;
        const float c1 = x->hp_c1, c2 = x->hp_c2, gain = x->hp_gain;
        const float offset = k.hp_offset, level = k.amp_hp;
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i)
        {
            const float w = offset + force[i] - (c2 * s2 + c1 * s1);
            t[i] = level * (gain * (w - 2.0f * s1 + s2));
            s2 = s1;
            s1 = w;
        }
        x->hp_s1 = s1;
        x->hp_s2 = s2;
    }
    float *left = k.left + j, *right = k.right + j;
    // Mono, or both pick-ups alike: the right output is the left.
    const bool same = !k.stereo || x->bank.heard_alike;
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        left[i] = 3000.0f * (sum_l[i] + t[i]);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        right[i] = same ? left[i] : 3000.0f * (sum_r[i] + t[i]);
}
} // namespace

int vd_body_render(t_vd_body *x, const t_vd_body_block &k, int j)
{
    t_resonator_body *body = &x->body;
    const float *gate = k.gate + j, *damper = k.damper + j;
    const bool damped = body->damped;
    // The plain samples that follow j, up to 7: a gate that makes no edge (the gate is armed
    // after a sample whose gate was low), a damper that keeps the damped state and no countdown
    // due.
    const int room = std::min(std::min(body->exci_countdown, body->listen_countdown), k.n - j - 1);
    const int most = std::min(7, room);
    int plain = 0;
    bool armed = body->gate_armed;
    while (plain < most)
    {
        const int i = plain + 1;
        const bool high = gate[i] > 0.1f;
        if ((high && armed) || (damper[i] <= 0.1f) != damped)
            break;
        armed = !high;
        ++plain;
    }
    const int count = plain >= 7 ? 8 : (plain >= 3 ? 4 : (plain >= 1 ? 2 : 1));
    if (count > 1)
    {
        body->gate_armed = !(gate[count - 1] > 0.1f);
        body->exci_countdown -= count - 1;
        body->listen_countdown -= count - 1;
    }
    if (count == 8)
        render_samples<8>(x, k, j);
    else if (count == 4)
        render_samples<4>(x, k, j);
    else if (count == 2)
        render_samples<2>(x, k, j);
    else
        render_samples<1>(x, k, j);
    return count;
}

t_vd_body_block vd_body_block(t_vd_body *x, int n, float hp_offset)
{
    t_module *m = &x->module;
    return {module_input(m, 1),
            module_input(m, 2),
            module_input(m, 6),
            module_output(m, 1),
            module_output(m, 2),
            n,
            x->p.amp_hp.getValue(),
            hp_offset,
            x->p.mono_stero.value.value == 1,
            module_input(m, 3),
            module_input(m, 4),
            module_input(m, 5),
            x->p.frequency.getValue(),
            x->p.frequency_mod.getValue()};
}
