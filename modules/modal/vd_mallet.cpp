// vd_mallet: the noise-blend mallet whose pulse gain follows the sample rate (equal to qel_mallet's
// at 44.1 kHz), with the arc tangent's balance, cubed at an edge.
#include "modules/modal/creators.h"
#include "modules/modal/noise_blend_mallet.h"

#include <math.h>

static float vd_mallet_pulse_gain(float sample_rate)
{
    return 0.0025f * sample_rate;
}

static float vd_mallet_balance(float v, bool requested)
{
    const float b = atanf(v) * 0.318310142f + 0.5f;
    return requested ? b : b * b * b;
}

static const t_noise_blend_law vd_mallet_law = {"vd_mallet", vd_mallet_pulse_gain,
                                                vd_mallet_balance};

t_module *create_vd_mallet(const char *text)
{
    return noise_blend_mallet_create(text, &vd_mallet_law);
}
