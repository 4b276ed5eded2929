// The vd_reso_col's process routines: the mode bank, recomputed at strikes, damper changes and a
// check every 200 samples (a strike at a new pitch silences the modes first); the tube with its
// radius and opening inputs; and the silent routine.
//   inputs: 1 damper, 2 force, 3 pitch, 4 excitation x, 5 inharmonicity, 6 gate, 7 tube radius,
//   8 tube opening, 9 decay, 10 tone; outputs: 1 left, 2 right
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/modal/modal_finite.h"
#include "modules/modal/vd_body.h"

#include <algorithm>
#include <math.h>

namespace
{
// The inputs a coefficient computation reads at its sample.
struct t_col_inputs
{
    float pitch_in, inharm_in, decay_in, tone_in;
};

void col_coefficients(t_vd_body *x, float pitch, const t_col_inputs &in)
{
    if (x->body.coefs_dirty)
    {
        vd_body_take_inharmonicity(x, in.inharm_in);
        x->tone_value = x->p.tone.getValue() + in.tone_in;
    }
    const t_vd_recompute r = {pitch, x->p.amp_mod.getValue() * in.pitch_in,
                              x->p.decay_mod.getValue() * in.decay_in,
                              std::clamp(x->tone_value, -1.0f, 1.0f), x->body.damped};
    vd_body_coefficients(x, r);
}

// The rebuild of a table whose mode count, manual ratios or aspect ratio changed.
void col_rebuild(t_vd_body *x)
{
    vd_body_set_type(x, false);
    x->body.table_dirty = x->ratio_dirty = false;
    x->body.coefs_dirty = x->body.exci_dirty = true;
}
} // namespace

void vd_reso_col_process(t_module *m, int n)
{
    t_vd_body *x = (t_vd_body *)m;
    t_mode_bank *b = &x->bank;
    t_resonator_body *body = &x->body;
    const float *decay_in = module_input(m, 9), *tone_in = module_input(m, 10);
    const t_vd_body_block k = vd_body_block(x, n, 1e-22f);
    for (int j = 0; j < n;)
    {
        const t_vd_body_sample s = vd_body_sample_start(x, k, j);
        const t_col_inputs in = {s.pitch_input, modal_finite(k.y_inharm[j]),
                                 modal_finite(decay_in[j]), modal_finite(tone_in[j])};
        const bool check = body->exci_countdown <= 0;
        bool compute = false;
        if (s.strike)
        {
            if (s.moved) // a new note: the old one stops
                mode_bank_clear_states(b);
            if (body->table_dirty || x->ratio_dirty)
            {
                col_rebuild(x);
                compute = true;
            }
            else if (s.moved || body->coefs_dirty || s.changed)
            {
                body->coefs_dirty = true;
                compute = true;
            }
        }
        else if (!check)
            compute = s.changed;
        else if (body->table_dirty) // the aspect ratio alone waits for a strike
        {
            col_rebuild(x);
            compute = true;
        }
        else
            compute = s.moved || body->coefs_dirty || s.changed;
        if (compute)
            col_coefficients(x, s.pitch, in);
        vd_body_excitation_step(x, k, j, s.strike, 0.5f, 0.72323f);
        vd_body_listen_step(x);
        j += vd_body_render(x, k, j);
    }
}

void vd_reso_col_process_tube(t_module *m, int n)
{
    t_vd_body *x = (t_vd_body *)m;
    t_resonator_body *body = &x->body;
    const float *damper = module_input(m, 1), *force = module_input(m, 2);
    const float *pitch_in = module_input(m, 3), *gate = module_input(m, 6);
    const float *radius_in = module_input(m, 7), *opening_in = module_input(m, 8);
    const float *decay_in = module_input(m, 9);
    float *left = module_output(m, 1), *right = module_output(m, 2);
    const float frequency = x->p.frequency.getValue(), depth = x->p.frequency_mod.getValue();
    const float decay_mod = x->p.decay_mod.getValue(), radius = x->p.tube_radius.getValue();
    const float opening = x->p.tube_opening.getValue();
    bool radius_due = x->radius_dirty; // taken by the block's first sample
    for (int j = 0; j < n; ++j)
    {
        t_vd_tube_sample s;
        s.amp_input = modal_finite(pitch_in[j]);
        s.pitch = resonator_body_pitch(frequency, depth, s.amp_input);
        s.decay_octaves = decay_mod * modal_finite(decay_in[j]);
        s.changed = resonator_body_damper_changed(body, damper[j]);
        const bool edge = resonator_body_gate_edge(body, gate[j]);
        const bool anew = edge || radius_due;
        if (anew)
        {
            x->effective_radius = radius / fast_exp2(modal_finite(radius_in[j]));
            radius_due = false;
        }
        if (anew || body->tube_countdown <= 0)
        {
            const float o =
                std::clamp(opening * fast_exp2(modal_finite(opening_in[j])), 0.1f, 1.0f);
            resonator_tube_end_filter(&body->tube, x->effective_radius, x->bank.sample_rate,
                                      body->tube_open_in_effect ? o : 1.0f);
        }
        s.may_retune = anew || body->tube_countdown <= 0;
        s.force = modal_finite(force[j]);
        left[j] = right[j] = vd_body_tube_sample(x, s);
    }
    x->radius_dirty = false;
}

void vd_reso_col_process_silent(t_module *m, int)
{
    t_vd_body *x = (t_vd_body *)m;
    resonator_body_process_silent(m, &x->bank, &x->body);
}
