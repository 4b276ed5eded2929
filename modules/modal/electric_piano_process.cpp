// The electric-piano voice per sample: the mallet, the damper noise, the tine model and the
// pick-up, in that order. Coefficients change only at gate events, the tine model's 21-sample
// checks and the pick-up's latches.
#include "modular/wires.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/electric_piano.h"
#include "modules/modal/modal_finite.h"

#include <math.h>

namespace
{
// The parameters the process reads, once per block.
struct Controls
{
    // The process fills this struct by position. Its first eleven members are all floats, so a
    // member moved here without moving its initialiser would compile and swap two controls.
    float stiffness, stiffness_key, stiffness_vel;
    float force, force_key, force_vel;
    float damper_strength, damper_balance, damper_stiffness;
    float noise_frequency;
    float amp_out_key;
    // Read once for the block, so a pedal move takes effect from the next block on.
    bool sustain;
};

// Does not test for null: the id must be one of 1 to 26.
float value(t_electric_piano *x, int id)
{
    return electric_piano_parameter(x, id)->getValue();
}

// Samples from the gate rise to the strike at pitch p, held inside the int range.
int strike_delay(int delay, float p)
{
    // The delay halves for each octave up: 111 samples at pitch 0, 55 at 1, 222 at -1. An infinite
    // or NaN quotient fails the comparison and gives the cap, since converting it to int would be
    // undefined.
    const float d = (float)delay / fast_exp2(p);
    return d < 1.0e9f ? (int)d : 1000000000;
}

// True on the sample the pending strike comes.
bool count_down(t_ep_mallet *s)
{
    // Tests before it decrements. A delay of 111 stores 110 at the gate rise, the next sample
    // reads 110, and the 111th sample after the rise reads 0 and strikes.
    const int c = s->strike_countdown;
    s->strike_countdown = c - 1;
    return c <= 0;
}

// Waits out the delay after a gate rise, then sends one impulse through four one-pole low-passes;
// the smooth pulse that comes out is the force. A NaN gate counts as low.
float mallet_step(t_ep_mallet *s, const Controls &k, float g, float p, float v)
{
    bool strike = false;
    if (s->gate_held == 1)
    {
        // The release does not cancel a pending strike: the countdown goes on here and in the last
        // branch, so a note shorter than the delay still sounds.
        if (!(g > 0.1f))
            s->gate_held = 0;
        if (s->strike_pending == 1)
            strike = count_down(s);
    }
    else if (g > 0.1f)
    {
        // A rise during an earlier countdown starts it again, so the two notes share one strike. A
        // delay of 0 strikes on this very sample.
        const int d = strike_delay(s->strike_delay, p);
        s->strike_countdown = d - 1;
        s->gate_held = 1;
        strike = d <= 0;
        s->strike_pending = strike ? 0 : 1;
    }
    else if (s->strike_pending == 1)
        strike = count_down(s);
    float u = 1e-22f; // keeps the stages out of denormal numbers
    if (strike)
    {
        s->strike_pending = 0;
        // y is 2 pi times the cutoff over the rate, with log2_sample_rate doing the division. At
        // stiffness 500, 44100 Hz and no tracking it is 0.071, which gives low_gain 0.249 and
        // low_feedback -0.934. The last two stages have 27 times the cutoff and round off the
        // onset.
        const float y = 6.2831855f * k.stiffness *
                        fast_exp2(k.stiffness_key * p - s->log2_sample_rate + k.stiffness_vel * v);
        s->low_gain = sqrtf(y) / (y + 1.0f);
        s->low_feedback = -1.0f / (y + 1.0f);
        s->high_gain = 27.0f * y / (27.0f * y + 1.0f);
        s->high_feedback = -1.0f / (27.0f * y + 1.0f);
        // The first stage does not scale its own input, so the impulse carries low_gain already.
        u = k.force * s->low_gain * fast_exp2(k.force_key * p + k.force_vel * v);
    }
    // Each stage takes the new value of the one before, so the order of these lines matters. The
    // feedbacks are negative, so subtracting them adds the decaying past.
    s->stage1 = u - s->low_feedback * s->stage1;
    s->stage2 = s->low_gain * s->stage1 - s->low_feedback * s->stage2;
    s->stage3 = s->high_gain * s->stage2 - s->high_feedback * s->stage3;
    s->stage4 = s->high_gain * s->stage3 - s->high_feedback * s->stage4;
    return s->stage4;
}

// The damper's noise times its envelope, burst at the gate rise (share 1 - b of the strength) and
// at the fall (share b, times the velocity); the sustain pedal holds both back.
float damper_step(t_ep_noise_damper *s, const Controls &k, float g, float p, float v)
{
    const uint8_t now = g > 0.1f ? 1 : 0;
    s->gate_seen |= now;
    // Balance -1, 0 and 1 give 0, 0.5 and 1: all of the strength at the rise, half at each, all at
    // the fall.
    const float b = (k.damper_balance + 1.0f) / 2.0f;
    float u = 1e-22f;
    if (now == 1 && s->gate_was_high == 0)
    {
        // The coefficients are set at the rise even with the pedal down, because the burst at the
        // fall uses the same ones.
        const float y = 6.2831855f * k.damper_stiffness * fast_exp2(p) / s->sample_rate;
        s->envelope_gain = sqrtf(y) / (y + 1.0f);
        s->envelope_feedback = -1.0f / (y + 1.0f);
        s->noise_gain = 19.0f * y / (19.0f * y + 1.0f);
        s->noise_feedback = -1.0f / (19.0f * y + 1.0f);
        if (!k.sustain)
            u = (1.0f - b) * k.damper_strength * s->envelope_gain;
    }
    else if (now == 0 && s->gate_was_high == 1 && s->gate_seen != 0 && !k.sustain)
    {
        u = b * k.damper_strength * v * s->envelope_gain;
        s->gate_seen = 0;
    }
    s->envelope_1 = u - s->envelope_feedback * s->envelope_1;
    s->envelope_2 = s->envelope_gain * s->envelope_1 - s->envelope_feedback * s->envelope_2;
    s->gate_was_high = now;
    // The noise filter runs on every sample, also while the envelope is closed. 3.05e-5 is 1 /
    // 32768.
    const float r = (float)rand15();
    s->noise_1 = r * 3.05175781e-05f * s->noise_gain - s->noise_feedback * s->noise_1;
    s->noise_2 = s->noise_gain * s->noise_1 - s->noise_feedback * s->noise_2;
    return s->envelope_2 * s->noise_2;
}

// The piano's tuning of the tine model at pitch P with the noise at `frequency` Hz: damping keyed
// by 2^(P/2), tine and partial gains by 2^(damp_freq * p) at the current pitch p.
void tune(t_fork_model *f, float P, float frequency, float p, bool choke)
{
    const float z = fast_exp2(P);
    const t_fork_tuning tuning = {P,
                                  z,
                                  sqrtf(z),
                                  frequency * 0.00382225611f,
                                  fast_exp2(f->tine.damp_freq * p),
                                  {52.8033295f, 107.652687f, 150.71376f}};
    fork_model_recompute(f, &tuning, choke);
    // Records p even when the tuning used an older P, so the next comparison is with the current
    // pitch.
    f->last_pitch = p;
}

float tine_step(t_fork_model *f, const Controls &k, float g, float p, float v, float e)
{
    // Compared with the pitch at the last tune, not the last sample, so a slow glide adds up until
    // a check sees it.
    const bool changed = p != f->last_pitch;
    const float frequency = k.noise_frequency, previous = f->last_noise_pitch;
    if (g > 0.1f && f->note_on == 0)
    {
        f->note_on = 1;
        tune(f, p, frequency, p, false);
    }
    else if (!(g > 0.1f) && f->note_on == 1)
    {
        f->note_on = 0;
        // The old pitch and noise frequency are kept when the pitch has already moved to the next
        // note, the pedal is down or v is 0, which is a velocity input of -1.
        if (changed || k.sustain || v == 0.0f)
            tune(f, f->last_pitch, previous, p, true);
        else
            tune(f, p, frequency, p, false);
    }
    else if (f->check_countdown == 0 && (changed || frequency != previous))
        tune(f, p, frequency, p, false);
    // Runs 20 down to 0, so a check falls on every 21st sample. Gate events tune at once and do
    // not restart it.
    if (--f->check_countdown < 0)
        f->check_countdown = 20;
    f->last_noise_pitch = frequency;
    return fork_model_filter(f, e);
}

void latch(t_ep_pick_up *s, float rate, float key)
{
    s->latched_distance = s->distance;
    s->latched_symmetry = s->symmetry;
    s->latched_amp_in = s->amp_in_half;
    s->relatch = 0;
    // Model 0 ends in a difference between samples, which shrinks as the rate grows; rate / 4410
    // makes up for it, 10 at 44100 Hz. Model 1 applies the rate in pick_up_step instead, so the
    // gain belongs to one model and must be latched again after a switch.
    s->output_gain =
        s->active_model == 1 ? s->amp_out * key : s->amp_out * rate * 0.000226757373f * key;
}

float pick_up_step(t_electric_piano *x, const Controls &k, float g, float p, float tine)
{
    t_ep_pick_up *s = &x->pickup_state;
    const float rate = x->tine_model.sample_rate;
    if (g > 0.1f)
    {
        // Latches once for each key press; the gate has to fall before the next.
        if (s->armed == 1)
        {
            s->relatch = 1;
            s->armed = 0;
        }
    }
    else
        s->armed = 1;
    if (s->relatch == 1)
        latch(s, rate, fast_exp2(k.amp_out_key * p));
    const float c = x->switcher.current;
    float out;
    if (s->active_model == 1)
    {
        // Model 1 multiplies the input's change by a curve of the displacement a. The denominator
        // is at least 1, so large swings bend the curve and do not divide by 0.
        const float in = tine * s->latched_amp_in;
        const float a = (s->latched_symmetry + in) / s->latched_distance;
        out = rate * c * 0.000138888892f * s->output_gain * (in - s->last_input) * a *
              (1.05907559f + 0.0323294774f * a * a) /
              (1.0f + a * a * (1.8034482f + 0.314500272f * a * a));
        s->last_input = in;
    }
    else
    {
        // Model 0 applies its curve to the integrated input, multiplies by the input and puts out
        // the change from the last sample.
        const float in = tine * 5000.0f * s->latched_amp_in;
        s->integrator =
            (s->last_input + in) * s->integrator_gain + s->integrator * s->integrator_feedback;
        const float a = (s->integrator + s->latched_symmetry) / s->latched_distance;
        const float y = (0.820855379f + 0.0119986003f * a * a) / (1.0f + 0.189401597f * a * a) * a *
                        7.14285707e-5f * in;
        out = c * s->output_gain * (y - s->last_output);
        s->last_output = y;
        s->last_input = in;
    }
    t_smooth_var &fade = x->switcher;
    fade.step();
    // The switch waits until the level is 0, so the jump in state is not heard; then the fade
    // turns back up.
    if (s->selected_model != s->active_model && fade.current == 0.0f && fade.target == 0.0f)
    {
        s->active_model = s->selected_model;
        fade.target = 1.0f;
        fade.remaining = fade.rampLength;
        if (fade.rampLength == 0)
            fade.current = 1.0f;
        else
            fade.increment = 1.0f / (float)fade.rampLength;
        // The held note needs the new model's output gain at the next sample. The histories are
        // cleared because last_input differs in scale by 5000 between the models.
        s->relatch = 1;
        s->last_input = s->integrator = s->last_output = 0.0f;
    }
    return out;
}
} // namespace

// Runs each sample through the four steps in a fixed order, since each needs the one before:
// mallet force and damper noise add up to the tine's excitation, and the tine's output drives the
// pick-up. Parameters are read once, before the loop.
void electric_piano_process(t_module *m, int n)
{
    t_electric_piano *x = (t_electric_piano *)m;
    if (n <= 0)
        return;
    const float *gate = module_input(m, 1);
    const float *pitch = module_input(m, 2);
    const float *velocity = module_input(m, 3);
    float *out = module_output(m, 1);
    const Controls k = {
        value(x, EP_MALLET_STIFFNESS),     value(x, EP_MALLET_STIFFNESS_KEY),
        value(x, EP_MALLET_STIFFNESS_VEL), value(x, EP_MALLET_FORCE),
        value(x, EP_MALLET_FORCE_KEY),     value(x, EP_MALLET_FORCE_VEL),
        value(x, EP_DAMPER_STRENGTH),      value(x, EP_DAMPER_BALANCE),
        value(x, EP_DAMPER_STIFFNESS),     value(x, EP_NOISE_PITCH),
        value(x, EP_PICK_UP_AMP_OUT_KBD),  modal_midi_link_pedal_down(&x->damper_state.midi)};
    for (int i = 0; i < n; ++i)
    {
        const float g = gate[i];
        const float p = modal_finite(pitch[i]);
        // Maps velocity -1, 0 and 1 to 0, 0.5 and 1. Pitch and velocity pass through modal_finite
        // because they end up in recursive filters; the gate is just compared.
        const float v = (modal_finite(velocity[i]) + 1.0f) / 2.0f;
        const float force = mallet_step(&x->mallet_state, k, g, p, v);
        const float e = 1e-22f + force + damper_step(&x->damper_state, k, g, p, v);
        const float tine = tine_step(&x->tine_model, k, g, p, v, e);
        out[i] = pick_up_step(x, k, g, p, tine);
    }
}
