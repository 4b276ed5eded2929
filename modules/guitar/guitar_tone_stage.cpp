/*
 * Turns three knob values into the coefficients that guitar_tone_sample runs on. guitar_tone_take
 * aims the ramps, then guitar_tone_tick steps them and redesigns a part only when its ramp has
 * moved. The first tick after registration needs force, or a ramp still equal to its zero-filled
 * last value would leave its part undesigned.
 */
#include "modules/guitar/guitar_tone_stage.h"

#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modules/dsp/corner_below_half_rate.h"

#include <math.h>

void guitar_tone_construct(t_guitar_tone_stage *t)
{
    construct_members(&t->frequency_int, &t->highpass_amp, &t->dry_amp);
}

void guitar_tone_destroy(t_guitar_tone_stage *t)
{
    destroy_members(&t->frequency_int, &t->highpass_amp, &t->dry_amp);
}

void guitar_tone_register(t_guitar_tone_stage *t, t_module *m)
{
    t->frequency_int.init(TONE_FREQUENCY_INT, 2000.0f, 1.25f, 50.0f, "frequency_int", 1);
    t->highpass_amp.init(TONE_HIGHPASS_AMP, 0.0514f, 0.63f, 0.18f, "highpass_amp", 1);
    t->dry_amp.init(TONE_DRY_AMP, -0.01f, 0.07f, 0.03f, "dry_amp", 1);
    module_add_parameter(m, &t->frequency_int, 0);
    module_add_parameter(m, &t->highpass_amp, 0);
    module_add_parameter(m, &t->dry_amp, 0);
    t->treble_corner = 2500.0f;
    t->bass_b0 = 1.0f;
    t->treble_g = 1.0f;
}

void guitar_tone_take(t_guitar_tone_stage *t, bool snap)
{
    guitar_ramp_take(&t->frequency_ramp, t->frequency_int.getValue(), snap);
    guitar_ramp_take(&t->highpass_ramp, t->highpass_amp.getValue(), snap);
    guitar_ramp_take(&t->dry_ramp, t->dry_amp.getValue(), snap);
}

void guitar_tone_tick(t_guitar_tone_stage *t, float rate, bool force)
{
    t->frequency_ramp.step();
    t->highpass_ramp.step();
    t->dry_ramp.step();
    if (force || t->frequency_ramp.current != t->frequency_used)
    {
        t->frequency_used = t->frequency_ramp.current;
        const float corner = corner_below_half_rate(50.0f + t->frequency_used, rate);
        const float w = 6.2831855f * corner / rate, inverse_t = 1.0f / tanf(0.5f * w);
        // rate * w is 2 pi times the corner, so the gain at 0 Hz is 113 / (2 pi corner): about
        // 0.0088 at 2,050 Hz and 0.35 at 51.25 Hz. Lowering the corner also lifts the bass.
        t->bass_b0 = 113.0f / (rate * w * (inverse_t + 1.0f));
        t->bass_a1 = (1.0f - inverse_t) / (inverse_t + 1.0f);
    }
    if (force || t->highpass_ramp.current != t->highpass_used)
    {
        t->highpass_used = t->highpass_ramp.current;
        const float T = tanf(3.1415927f * corner_below_half_rate(t->treble_corner, rate) / rate);
        // The gain at half the rate comes to highpass_amp - 0.051: 0.0004 at 0.0514, 0.579 at
        // 0.63.
        t->treble_g = (t->highpass_used - 0.051f) / (1.0f + T);
        t->treble_a1 = (T - 1.0f) / (1.0f + T);
    }
    if (force || t->dry_ramp.current != t->dry_used)
    {
        t->dry_used = t->dry_ramp.current;
        // Negative settings, down to -0.01, mean no dry signal rather than an inverted one.
        t->dry = t->dry_used > 0.0f ? t->dry_used : 0.0f;
    }
}

void guitar_tone_clear(t_guitar_tone_stage *t)
{
    t->bass_w1 = 0.0f;
    t->treble_w1 = 0.0f;
}
