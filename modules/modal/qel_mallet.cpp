// qel_mallet: the noise-blend mallet with a fixed pulse gain and a balance that reaches 0 and 1
// before the arc tangent's ends, at thresholds that differ between an edge and a trigger message.
#include "modules/modal/creators.h"
#include "modules/modal/noise_blend_mallet.h"

#include <math.h>

static float qel_mallet_pulse_gain(float)
{
    return 110.25f;
}

static float qel_mallet_balance(float v, bool requested)
{
    const float t = atanf(2.0f * v - 1.0f) * 0.318310142f;
    const float low = requested ? -0.449999988f : -0.464776009f;
    const float high = requested ? 0.449999988f : 0.499000013f;
    if (t < low)
        return 0.0f;
    return t > high ? 1.0f : t + 0.5f;
}

static const t_noise_blend_law qel_mallet_law = {"qel_mallet", qel_mallet_pulse_gain,
                                                 qel_mallet_balance};

t_module *create_qel_mallet(const char *text)
{
    return noise_blend_mallet_create(text, &qel_mallet_law);
}
