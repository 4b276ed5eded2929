// The preamp tone stage that gtr_amp and tone_stack share: a dry share of the input, a bass
// low-pass at 50 + frequency_int Hz and a treble high-pass at 2,500 Hz, summed and scaled by 8.
#pragma once

#include "modules/guitar/guitar_control.h"
#include "parameters/Parameter_T.h"

struct t_module;

enum
{
    TONE_FREQUENCY_INT = 1,
    TONE_HIGHPASS_AMP = 12,
    TONE_DRY_AMP = 24
};

typedef struct t_guitar_tone_stage
{
    Parameter_T<ExponentialDriver, ParameterFloatValue> frequency_int; // 2000 down to 1.25
    Parameter_T<ExponentialDriver, ParameterFloatValue> highpass_amp;
    Parameter_T<LinearDriver, ParameterFloatValue> dry_amp;
    t_smooth_var frequency_ramp, highpass_ramp, dry_ramp;
    float frequency_used, highpass_used, dry_used; // what the coefficients were built from
    float treble_corner;                           // Hz
    float bass_b0, bass_a1, bass_w1;               // b1 equals b0
    float treble_g, treble_a1, treble_w1;          // the high-pass's two gains are g and -g
    float dry;
} t_guitar_tone_stage;

// Constructs the parameters in place (the record is zero-filled memory) and ends them.
void guitar_tone_construct(t_guitar_tone_stage *t);
void guitar_tone_destroy(t_guitar_tone_stage *t);
// Initialises the three parameters, registers them with flags 0 and sets the filters at rest.
void guitar_tone_register(t_guitar_tone_stage *t, t_module *m);
// Aims the ramps at the parameters' values, at once when snapping.
void guitar_tone_take(t_guitar_tone_stage *t, bool snap);
// A control tick: the ramps step and what changed (everything when forced) is rebuilt.
void guitar_tone_tick(t_guitar_tone_stage *t, float rate, bool force);
void guitar_tone_clear(t_guitar_tone_stage *t);

inline float guitar_tone_sample(t_guitar_tone_stage *t, float x)
{
    const float wb = x - t->bass_a1 * t->bass_w1;
    const float bass = t->bass_b0 * (wb + t->bass_w1);
    t->bass_w1 = wb;
    const float wt = x - t->treble_a1 * t->treble_w1;
    const float treble = t->treble_g * (wt - t->treble_w1);
    t->treble_w1 = wt;
    return 8.0f * (t->dry * x + bass + treble);
}
