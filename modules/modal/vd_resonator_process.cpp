// The vd_resonator's process routines: the mode bank (two-pole resonators per mode and a damped
// term above the last one, recomputed at gate edges, damper changes and countdowns), the tube and
// the silent routine; and its type switch.
//   inputs: 1 damper, 2 force, 3 pitch modulation, 4 excitation x modulation, 5 excitation y and
//   inharmonicity modulation, 6 gate; outputs: 1 left, 2 right
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/modal_finite.h"
#include "modules/modal/resonator_kernels.h"
#include "modules/modal/vd_resonator_record.h"

#include <math.h>

namespace
{
inline float held(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// What a coefficient recompute reads at its sample.
struct t_recompute
{
    float p;             // pitch, octaves
    float x3, x5;        // pitch and inharmonicity modulation inputs
    bool damped;         // damper at or below 0.1
    bool refresh_inharm; // take the inharmonicity anew
};

float decay_factor(const t_vd_resonator *x, const t_recompute &r, float l, float d, float g,
                   float tone)
{
    const float dm = x->p.decay_mod.getValue() * r.x3;
    const float e = tone < 0.0f ? -(dm + tone * l) : -(dm + tone * (l - 5.0f));
    const float delta = d * fast_exp2(e);
    return r.damped ? delta * g : delta;
}

void recompute_coefficients(t_vd_resonator *x, const t_recompute &r)
{
    t_mode_bank *b = &x->bank;
    const t_vd_resonator_parameters &p = x->p;
    if (r.refresh_inharm)
    {
        const float i = p.inharmonicity.getValue() + p.inharm_opening_mod.getValue() * r.x5;
        x->effective_inharmonicity = held(i * i * i, -1.0f, 1.0f);
    }
    const float inharm = x->effective_inharmonicity;
    const float decay = p.decay.getValue();
    const float d = 8.0f / decay;
    const float g = decay / ((decay - 0.05f) * p.decay_muted.getValue() + 0.05f);
    const float tone = held(p.tone.getValue(), -1.0f, 1.0f);
    const float amp = p.amp.getValue(), amp_freq = p.amp_freq.getValue();
    const float amp_mod = p.amp_mod.getValue() * r.x3;
    const float fs = b->sample_rate, limit = 2.61799383f * fs; // 5 pi / 6 of the rate
    const float pitch = fast_exp2(r.p);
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
            x->body.last_pitch = r.p;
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
        const float delta = decay_factor(x, r, l, d, g, tone);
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
    const float delta = decay_factor(x, r, l, d, g, tone);
    const float bq = sinf(theta) * delta * (100.530968f / (3.14159274f - theta)) / w; // 32 pi
    const float nq = 1.0f / (1.0f + bq);
    const float c = cosf(theta);
    x->hp_gain = amp * 0.5f * (c + 1.0f) * nq * fast_exp2((l - 2.0f) * amp_freq + amp_mod) / w;
    x->hp_c1 = -2.0f * c * nq;
    x->hp_c2 = (1.0f - bq) * nq;
    x->hp_term_on = true;
    x->body.coefs_dirty = false;
    x->body.last_pitch = r.p;
}

void recompute_excitation(t_vd_resonator *x, float x4, float x5)
{
    t_mode_bank *b = &x->bank;
    const t_vd_resonator_parameters &p = x->p;
    const float xc = held(p.exci_x.getValue() + p.exci_x_mod.getValue() * x4, 0.0f, 1.0f);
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
    at = held(at, 0.02f, 0.98f);
    const float y = held(p.exci_y.getValue() + p.exci_y_mod.getValue() * x5, 0.05f, 0.95f);
    resonator_shape_gains(b->shapes, b->mode_count, b->grid_points, b->two_d, at, y, b->exci_gain);
}
} // namespace

void vd_resonator_set_type(t_vd_resonator *x, bool reset_states)
{
    const t_vd_resonator_parameters &p = x->p;
    const t_body_setup s = {p.type.value.value,
                            p.ratio.getValue(),
                            {p.manual_f1.getValue(), p.manual_f2.getValue(), p.manual_f3.getValue(),
                             p.manual_f4.getValue()},
                            &x->ramp_l_x,
                            &x->ramp_r_x,
                            p.list_l_x.getValue(),
                            p.list_l_y.getValue(),
                            p.list_r_x.getValue(),
                            p.list_r_y.getValue(),
                            vd_resonator_process,
                            vd_resonator_process_tube,
                            vd_resonator_process_silent};
    resonator_body_set_type(&x->module, &x->bank, &x->body, &s, reset_states);
}

void vd_resonator_process(t_module *m, int n)
{
    t_vd_resonator *x = (t_vd_resonator *)m;
    t_mode_bank *b = &x->bank;
    t_resonator_body *body = &x->body;
    const float *damper = module_input(m, 1), *force = module_input(m, 2);
    const float *pitch_in = module_input(m, 3), *exci_in = module_input(m, 4);
    const float *y_in = module_input(m, 5), *gate = module_input(m, 6);
    float *left = module_output(m, 1), *right = module_output(m, 2);
    const float frequency = x->p.frequency.getValue(), depth = x->p.frequency_mod.getValue();
    const float amp_hp = x->p.amp_hp.getValue();
    const bool stereo = x->p.mono_stero.value.value == 1;
    for (int j = 0; j < n; ++j)
    {
        const float x2 = modal_finite(force[j]), x3 = modal_finite(pitch_in[j]);
        const float p = resonator_body_pitch(frequency, depth, x3);
        const bool moved = fabsf(p - body->last_pitch) > 0.00083f;
        const bool changed = resonator_body_damper_changed(body, damper[j]);
        const bool edge = resonator_body_gate_edge(body, gate[j]);
        const bool zone = edge || body->exci_countdown <= 0;
        bool recompute = false;
        if (zone && body->table_dirty)
        {
            vd_resonator_set_type(x, false);
            body->coefs_dirty = body->exci_dirty = true;
            body->table_dirty = false;
            recompute = true;
        }
        else if (zone && (moved || body->coefs_dirty))
        {
            body->table_dirty = false;
            recompute = true;
        }
        else
            recompute = changed;
        if (recompute)
        {
            const t_recompute r = {p, x3, modal_finite(y_in[j]), body->damped,
                                   body->coefs_dirty || edge};
            recompute_coefficients(x, r);
        }
        if (edge || (body->exci_countdown <= 0 && body->exci_dirty))
        {
            recompute_excitation(x, modal_finite(exci_in[j]), modal_finite(y_in[j]));
            body->exci_countdown = body->exci_countdown <= 0 ? 199 : body->exci_countdown - 1;
            body->exci_dirty = false;
        }
        else if (body->exci_countdown <= 0)
            body->exci_countdown = 199;
        else
            --body->exci_countdown;
        if (body->listen_countdown > 0)
            --body->listen_countdown;
        else
        {
            if (body->listen_dirty)
            {
                x->ramp_l_x.rampTo(x->p.list_l_x.getValue());
                x->ramp_r_x.rampTo(x->p.list_r_x.getValue());
                body->listen_dirty = false;
            }
            const bool l = x->ramp_l_x.step(), r = x->ramp_r_x.step();
            if (l || r)
                mode_bank_listen_gains(b, x->ramp_l_x.current, x->p.list_l_y.getValue(),
                                       x->ramp_r_x.current, x->p.list_r_y.getValue());
            body->listen_countdown = 19;
        }
        float sum_l = 0.0f, sum_r = 0.0f;
        mode_bank_run(b, body->active_modes, x2, &sum_l, &sum_r);
        float t = 0.0f;
        if (x->hp_term_on)
        {
            const float w = x2 - (x->hp_c2 * x->hp_s2 + x->hp_c1 * x->hp_s1);
            t = x->hp_gain * amp_hp * (w - 2.0f * x->hp_s1 + x->hp_s2);
            x->hp_s2 = x->hp_s1;
            x->hp_s1 = w;
        }
        left[j] = 3000.0f * (sum_l + t);
        right[j] = stereo ? 3000.0f * (sum_r + t) : left[j];
    }
}

void vd_resonator_process_tube(t_module *m, int n)
{
    t_vd_resonator *x = (t_vd_resonator *)m;
    t_resonator_body *body = &x->body;
    t_resonator_tube *tube = &body->tube;
    const t_vd_resonator_parameters &p = x->p;
    const float *damper = module_input(m, 1), *force = module_input(m, 2);
    const float *pitch_in = module_input(m, 3), *gate = module_input(m, 6);
    float *left = module_output(m, 1), *right = module_output(m, 2);
    const float frequency = p.frequency.getValue(), depth = p.frequency_mod.getValue();
    const float decay = p.decay.getValue(), muted = p.decay_muted.getValue();
    const float decay_mod = p.decay_mod.getValue();
    for (int j = 0; j < n; ++j)
    {
        const float x3 = modal_finite(pitch_in[j]);
        const float pitch = resonator_body_pitch(frequency, depth, x3);
        const bool moved = fabsf(pitch - body->last_pitch) > 0.00083f;
        const bool changed = resonator_body_damper_changed(body, damper[j]);
        const bool edge = resonator_body_gate_edge(body, gate[j]);
        const float d = body->damped ? (decay - 0.05f) * muted + 0.05f : decay;
        if ((moved || body->loss_dirty) && (edge || body->tube_countdown <= 0))
        {
            tube->loss = resonator_tube_loss(d, decay_mod * x3, pitch);
            tube->out_gain = p.amp.getValue() * fast_exp2((p.amp_mod.getValue() - 1.0f) * x3);
            body->tube_open_in_effect = body->tube_open;
            const float b = body->tube_open_in_effect ? 523.24f : 1046.48f;
            resonator_tube_aim(tube, x->bank.sample_rate / (fast_exp2(pitch) * b));
            body->last_pitch = pitch;
            body->loss_dirty = false;
        }
        else if (changed)
            tube->loss = resonator_tube_loss(d, decay_mod * x3, body->last_pitch);
        body->tube_countdown = body->tube_countdown <= 0 ? 9 : body->tube_countdown - 1;
        const float h =
            resonator_tube_step(tube, modal_finite(force[j]), body->tube_open_in_effect);
        left[j] = right[j] = tube->out_gain * h;
    }
}

void vd_resonator_process_silent(t_module *m, int)
{
    t_vd_resonator *x = (t_vd_resonator *)m;
    resonator_body_process_silent(m, &x->bank, &x->body);
}
