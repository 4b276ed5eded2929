// gtr_amp: a small guitar preamp on input 1, its tone stage followed by a speaker and an output
// gain in dB on output 1; either stage can be switched off, and off the input passes unchanged.
#include "modules/guitar/gtr_amp.h"

#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/wires.h"
#include "modules/dsp/corner_below_half_rate.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_chain_text.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

static void gtr_amp_take_controls(t_gtr_amp *x)
{
    x->tone_read = x->tone_on_off.getMidiValue();
    x->speaker_read = x->spkr_on_off.getMidiValue();
    const bool snap = x->control.snap != 0;
    guitar_tone_take(&x->tone, snap);
    guitar_ramp_take(&x->low_ramp, x->spkr_low_freq.getValue(), snap);
    guitar_ramp_take(&x->high_ramp, x->spkr_high_freq.getValue(), snap);
    guitar_ramp_take(&x->q_ramp, x->spkr_high_q.getValue(), snap);
    guitar_ramp_take(&x->gain_ramp, x->amp_amp_db.getValue(), snap);
    if (snap)
        x->control.countdown = 0;
    x->control.changed = 0;
    x->control.snap = 0;
}

static void gtr_amp_clear_speaker(t_gtr_amp *x)
{
    x->highpass_s = 0.0f;
    x->lowpass_w1 = x->lowpass_w2 = 0.0f;
}

static void gtr_amp_control_tick(t_gtr_amp *x)
{
    const bool force = x->control.force != 0;
    const float rate = x->sample_rate;
    guitar_tone_tick(&x->tone, rate, force);
    if (force || x->tone_read != x->tone_used)
    {
        guitar_tone_clear(&x->tone);
        x->tone_used = x->tone_read;
    }
    x->low_ramp.step();
    x->high_ramp.step();
    x->q_ramp.step();
    x->gain_ramp.step();
    if (force || x->low_ramp.current != x->low_used)
    {
        x->low_used = x->low_ramp.current;
        const float T = tanf(3.1415927f * corner_below_half_rate(x->low_used, rate) / rate);
        x->highpass_b0 = 1.0f / (1.0f + T);
        x->highpass_b1 = -x->highpass_b0;
        x->highpass_a1 = (T - 1.0f) / (1.0f + T);
    }
    if (force || x->high_ramp.current != x->high_used || x->q_ramp.current != x->q_used)
    {
        x->high_used = x->high_ramp.current;
        x->q_used = x->q_ramp.current;
        x->lowpass = guitar_lowpass_design(x->high_used, x->q_used, rate);
    }
    if (force || x->speaker_read != x->speaker_used)
    {
        gtr_amp_clear_speaker(x);
        x->speaker_used = x->speaker_read;
    }
    if (force || x->gain_ramp.current != x->gain_used)
    {
        x->gain_used = x->gain_ramp.current;
        x->output_gain = powf(10.0f, x->gain_used / 20.0f);
    }
    x->control.force = 0;
}

static void gtr_amp_process(t_module *m, int n)
{
    t_gtr_amp *x = (t_gtr_amp *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    if (x->on_off.getMidiValue() == 0)
    {
        memmove(out, in, (size_t)n * sizeof *out);
        return;
    }
    if (x->control.changed)
        gtr_amp_take_controls(x);
    for (int k = 0; k < n; ++k)
    {
        if (guitar_control_due(&x->control))
            gtr_amp_control_tick(x);
        float v = x->tone_used != 0 ? guitar_tone_sample(&x->tone, in[k]) : in[k];
        if (x->speaker_used != 0)
        {
            const float u = v - x->highpass_a1 * x->highpass_s;
            const float hp = x->highpass_b0 * u + x->highpass_b1 * x->highpass_s;
            x->highpass_s = u;
            const t_guitar_lowpass &f = x->lowpass;
            const float w = hp - f.a1 * x->lowpass_w1 - f.a2 * x->lowpass_w2;
            v = f.b0 * (w + 2.0f * x->lowpass_w1 + x->lowpass_w2);
            x->lowpass_w2 = x->lowpass_w1;
            x->lowpass_w1 = w;
        }
        out[k] = v * x->output_gain;
    }
}

static void gtr_amp_reset(t_module *m)
{
    t_gtr_amp *x = (t_gtr_amp *)m;
    guitar_tone_clear(&x->tone);
    gtr_amp_clear_speaker(x);
    x->control.changed = 1;
    x->control.snap = 1;
}

static void gtr_amp_parameter_changed(t_module *m, int, intptr_t how)
{
    guitar_control_report(&((t_gtr_amp *)m)->control, how);
}

static void gtr_amp_destroy(t_module *m)
{
    t_gtr_amp *x = (t_gtr_amp *)m;
    guitar_tone_destroy(&x->tone);
    destroy_members(&x->on_off, &x->tone_on_off, &x->spkr_on_off, &x->spkr_low_freq,
                    &x->spkr_high_freq, &x->spkr_high_q, &x->amp_amp_db);
}

t_module *create_gtr_amp(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!guitar_chain_read_text(text, &rate, name))
        return nullptr;
    // Zero-filled: the first tick compares the ramps with the values last used.
    t_gtr_amp *x = (t_gtr_amp *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->on_off, &x->tone_on_off, &x->spkr_on_off, &x->spkr_low_freq,
                      &x->spkr_high_freq, &x->spkr_high_q, &x->amp_amp_db);
    guitar_tone_construct(&x->tone);
    t_module *m = &x->module;
    module_init(m, 1, 1);
    x->sample_rate = rate;
    m->process = gtr_amp_process;
    m->reset = gtr_amp_reset;
    m->parameter_changed = gtr_amp_parameter_changed;
    m->destroy = gtr_amp_destroy;
    module_set_names(m, "gtr_amp", name);

    x->on_off.init(AMP_ON_OFF, 0.0f, 1.0f, 1.0f, "on_off", 9);
    module_add_parameter(m, &x->on_off, 0);
    guitar_tone_register(&x->tone, m);
    x->tone_on_off.init(AMP_TONE_ON_OFF, 0.0f, 1.0f, 1.0f, "tone_on_off", 9);
    x->spkr_low_freq.init(AMP_SPKR_LOW_FREQ, 40.0f, 300.0f, 100.0f, "spkr_low_freq", 1);
    x->spkr_high_freq.init(AMP_SPKR_HIGH_FREQ, 2000.0f, 10000.0f, 6000.0f, "spkr_high_freq", 1);
    x->spkr_high_q.init(AMP_SPKR_HIGH_Q, 0.7f, 8.0f, 1.0f, "spkr_high_Q", 1);
    x->spkr_on_off.init(AMP_SPKR_ON_OFF, 0.0f, 1.0f, 1.0f, "spkr_on_off", 9);
    x->amp_amp_db.init(AMP_AMP_DB, -10.0f, 10.0f, 0.0f, "amp_amp_dB", 1);
    module_add_parameter(m, &x->tone_on_off, 0);
    module_add_parameter(m, &x->spkr_low_freq, 0);
    module_add_parameter(m, &x->spkr_high_freq, 0);
    module_add_parameter(m, &x->spkr_high_q, 0);
    module_add_parameter(m, &x->spkr_on_off, 0);
    module_add_parameter(m, &x->amp_amp_db, 0);

    x->highpass_b0 = 1.0f;
    x->lowpass.b0 = 1.0f;
    x->output_gain = 1.0f;
    x->control = t_guitar_control{1, 1, 1, 0};
    return m;
}
