/*
 * Switches a modal body between its mode bank and a tube wave-guide, and prepares the values the
 * tube's per-sample step reads. A type switch fills the process slot at once but leaves part of
 * the recomputing to dirty flags. In the tube, both read indices are placed relative to their
 * write indices, and the two lines share one set of delay weights.
 */
#include "modules/modal/resonator_body.h"

#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"

#include <math.h>
#include <string.h>

void resonator_body_set_type(t_module *m, t_mode_bank *b, t_resonator_body *body,
                             const t_body_setup *s, bool reset_states)
{
    // The tube needs no mode table, so this branch marks the table invalid, ignores reset_states
    // and leaves the mode states as they are.
    if (mode_bank_is_tube(s->type))
    {
        body->tube_open = s->type == BODY_OPEN_TUBE;
        b->table_valid = false;
        b->active_process = s->tube;
        body->loss_dirty = true;
    }
    else
    {
        mode_bank_build_table(b, s->type, s->aspect, s->manual);
        b->active_process = s->modes;
        body->coefs_dirty = true;
        body->exci_dirty = true;
        if (reset_states)
            for (int k = 0; k < b->mode_count; ++k)
            {
                b->state_y1[k] = b->state_y2[k] = 0.0f;
                b->last_omega[k] = 1643.807f; // 2 pi 261.62 Hz
            }
        mode_bank_update_listen_gains(b, s->left_ramp, s->left_x, s->left_y, s->right_ramp,
                                      s->right_x, s->right_y);
    }
    // active_process keeps the chosen routine even while the silent one occupies the slot.
    m->process = body->module_on ? b->active_process : s->silent;
}

void resonator_body_process_silent(t_module *m, t_mode_bank *b, t_resonator_body *body)
{
    if (!body->clear_pending)
        return;
    mode_bank_clear_states(b);
    // The largest sub-block the graph renders, whatever this block's length.
    memset(module_output(m, 1), 0, 512 * sizeof(float));
    memset(module_output(m, 2), 0, 512 * sizeof(float));
    body->clear_pending = false;
}

// For any positive opening the filter's gain at DC is -1, since c1 + c2 = -2pgk and 1 + c0 = 2pgk.
// With p = 1 it is 0 at half the sample rate, which makes the end a low-pass reflection.
void resonator_tube_end_filter(t_resonator_tube *t, float radius, float sample_rate, float opening)
{
    float g = 344.0f / (radius * sample_rate);
    if (!(g < 2.82743335f)) // 0.9 pi; also a zero radius or rate
        g = 2.82743335f;
    const float p = opening;
    const float k = 1.0f / (1.0f + p * (p + g));
    t->end_c1 = (1.0f - p * (p + g)) * k;
    t->end_c0 = (p * (g - p) - 1.0f) * k;
    t->end_c2 = (p * (p - g) - 1.0f) * k;
}

void resonator_tube_input_highpass(t_resonator_tube *t, float sample_rate)
{
    // Half of 2 pi 30 / rate, as the bilinear transform needs: at 48000 Hz the gain is 0.99804 and
    // the coefficient -0.99608.
    const float w = 94.2479935f / sample_rate; // 30 pi
    const float tn = sinf(w) / cosf(w);
    t->hp_gain = 1.0f / (tn + 1.0f);
    t->hp_coef = (tn - 1.0f) / (tn + 1.0f);
}

// Leaves end_c0 to end_c2, hp_gain and hp_coef untouched; they come from the two functions above.
void resonator_tube_reset(t_resonator_tube *t)
{
    t->fwd_write = 10;
    t->back_read = 0;
    t->fwd_read = 0;
    t->back_write = 10;
    memset(t->line_fwd, 0, sizeof t->line_fwd);
    memset(t->line_back, 0, sizeof t->line_back);
    t->out_gain = 1.0f;
    t->loss = 0.0f;
    static const float whole[5] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    memcpy(t->lagrange, whole, sizeof whole);
    memset(t->taps_fwd, 0, sizeof t->taps_fwd);
    memset(t->taps_back, 0, sizeof t->taps_back);
    t->end_in = t->end_out = 0.0f;
    t->hp_prev = 0.0f;
}

int resonator_tube_aim(t_resonator_tube *t, float delay)
{
    // Keeps x = delay - q in [0.75, 1.75), around the middle node 1.25. A delay of 100.5 gives q =
    // 99 and x = 1.5.
    const float q = floorf(delay - 0.75f);
    int whole = 0;
    float *w = t->lagrange;
    if (q > 1.0f && q <= 2046.0f)
    {
        whole = (int)q;
        const float x = delay - q;
        const float a = x + 0.75f, b = x - 0.25f, c = x - 1.25f, d = x - 2.25f, e = x - 3.25f;
        w[0] = b * c * d * e / 24.0f;
        w[1] = -(a * c * d * e) / 6.0f;
        w[2] = a * b * d * e / 4.0f;
        w[3] = -(a * b * c * e) / 6.0f;
        w[4] = a * b * c * d / 24.0f;
    }
    else
    {
        whole = q > 2046.0f ? 2046 : 2; // NaN takes the short end
        // The same weights evaluated at x = 0.75.
        static const float fixed[5] = {-0.0390625f, 0.46875f, 0.703125f, -0.15625f, 0.0234375f};
        memcpy(w, fixed, sizeof fixed);
    }
    t->fwd_read = (t->fwd_write - whole) & TUBE_LINE_MASK;
    t->back_read = (t->back_write - whole) & TUBE_LINE_MASK;
    // Four taps are enough: the next step shifts tap 3 into tap 4 before it reads a new tap 0.
    for (int k = 0; k < 4; ++k)
    {
        t->taps_fwd[k] = t->line_fwd[(t->fwd_write - whole - k) & TUBE_LINE_MASK];
        t->taps_back[k] = t->line_back[(t->back_write - whole - k) & TUBE_LINE_MASK];
    }
    return whole;
}

float resonator_tube_loss(float d, float decay_mod_octaves, float p)
{
    return (float)exp(-0.0152893513 / (double)(d * fast_exp2(decay_mod_octaves) * fast_exp2(p)));
}
