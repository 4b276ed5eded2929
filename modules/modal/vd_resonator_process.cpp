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
#include "modules/modal/vd_body.h"

#include <algorithm>
#include <math.h>

// Each pass does the control work for sample j, then j moves on by the count vd_body_render
// returns, so that count must be above 0 for the loop to end.
void vd_resonator_process(t_module *m, int n)
{
    t_vd_body *x = (t_vd_body *)m;
    t_resonator_body *body = &x->body;
    const t_vd_body_block k = vd_body_block(x, n, 0.0f);
    for (int j = 0; j < n;)
    {
        const t_vd_body_sample s = vd_body_sample_start(x, k, j);
        // A dirty table is taken up only at a strike or once the excitation countdown has run out.
        // Until then the flag stays set: with 40 left on the countdown and no strike, the new
        // table waits. Outside these moments only s.changed brings a recompute.
        const bool zone = s.strike || body->exci_countdown <= 0;
        bool recompute = false;
        if (zone && body->table_dirty)
        {
            vd_body_set_type(x, false);
            // This has to come before the coefs_dirty test below, since a new table also needs the
            // inharmonicity taken again.
            body->coefs_dirty = body->exci_dirty = true;
            body->table_dirty = false;
            recompute = true;
        }
        else if (zone && (s.moved || body->coefs_dirty))
        {
            body->table_dirty = false;
            recompute = true;
        }
        else
            recompute = s.changed;
        if (recompute)
        {
            // A recompute caused by s.changed alone, with coefs_dirty clear, keeps the
            // inharmonicity taken earlier.
            if (body->coefs_dirty || s.strike)
                vd_body_take_inharmonicity(x, modal_finite(k.y_inharm[j]));
            const t_vd_recompute r = {s.pitch, x->p.amp_mod.getValue() * s.pitch_input,
                                      x->p.decay_mod.getValue() * s.pitch_input,
                                      std::clamp(x->p.tone.getValue(), -1.0f, 1.0f), body->damped};
            vd_body_coefficients(x, r);
        }
        vd_body_excitation_step(x, k, j, s.strike, 0.0f, 1.0f);
        vd_body_listen_step(x);
        j += vd_body_render(x, k, j);
    }
}

void vd_resonator_process_tube(t_module *m, int n)
{
    t_vd_body *x = (t_vd_body *)m;
    t_resonator_body *body = &x->body;
    const float *damper = module_input(m, 1), *force = module_input(m, 2);
    const float *pitch_in = module_input(m, 3), *gate = module_input(m, 6);
    float *left = module_output(m, 1), *right = module_output(m, 2);
    const float frequency = x->p.frequency.getValue(), depth = x->p.frequency_mod.getValue();
    const float decay_mod = x->p.decay_mod.getValue();
    for (int j = 0; j < n; ++j)
    {
        t_vd_tube_sample s;
        s.amp_input = modal_finite(pitch_in[j]);
        s.pitch = resonator_body_pitch(frequency, depth, s.amp_input);
        s.decay_octaves = decay_mod * s.amp_input;
        s.changed = resonator_body_damper_changed(body, damper[j]);
        // The edge test stands first so that it runs on every sample; behind the countdown test,
        // || would skip it whenever the countdown had run out.
        s.may_retune = resonator_body_gate_edge(body, gate[j]) || body->tube_countdown <= 0;
        s.force = modal_finite(force[j]);
        // The tube gives one signal, so both channels carry the same value.
        left[j] = right[j] = vd_body_tube_sample(x, s);
    }
}

void vd_resonator_process_silent(t_module *m, int)
{
    t_vd_body *x = (t_vd_body *)m;
    resonator_body_process_silent(m, &x->bank, &x->body);
}
