// The stereo resonator bodies' tube sample: delay, loss and gain at the pitch, then the lines.
#include "modules/dsp/fast_exp2.h"
#include "modules/modal/vd_body.h"

#include <math.h>

// A pitch move or dirty loss that arrives while may_retune is false stays pending, since
// last_pitch and loss_dirty are updated only by the retune; until then the lines keep their old
// tuning.
float vd_body_tube_sample(t_vd_body *x, const t_vd_tube_sample &s)
{
    t_resonator_body *body = &x->body;
    t_resonator_tube *tube = &body->tube;
    const t_vd_body_parameters &p = x->p;
    const float decay = p.decay.getValue();
    // decay_muted blends from 0.05 up to the full decay: decay 2 at 0.5 gives 1.025.
    const float d = body->damped ? (decay - 0.05f) * p.decay_muted.getValue() + 0.05f : decay;
    const bool moved = fabsf(s.pitch - body->last_pitch) > 0.00083f;
    if ((moved || body->loss_dirty) && s.may_retune)
    {
        tube->loss = resonator_tube_loss(d, s.decay_octaves, s.pitch);
        tube->out_gain = p.amp.getValue() * fast_exp2((p.amp_mod.getValue() - 1.0f) * s.amp_input);
        // Latched only here, so the step below matches the delay aimed for.
        body->tube_open_in_effect = body->tube_open;
        const float b = body->tube_open_in_effect ? 523.24f : 1046.48f; // open: half waves
        resonator_tube_aim(tube, x->bank.sample_rate / (fast_exp2(s.pitch) * b));
        body->last_pitch = s.pitch;
        body->loss_dirty = false;
    }
    else if (s.changed)
        tube->loss = resonator_tube_loss(d, s.decay_octaves, body->last_pitch);
    // Reaches 0 every tenth sample; vd_reso_col_process_tube tests it before this call.
    body->tube_countdown = body->tube_countdown <= 0 ? 9 : body->tube_countdown - 1;
    return tube->out_gain * resonator_tube_step(tube, s.force, body->tube_open_in_effect);
}
