/*
 * Turns a band's type, gain, frequency and q into the five coefficients that the per-sample tick
 * reads. The design function computes the terms shared by the formulas once, picks a formula by
 * type and passes its raw coefficients to a helper that normalises them into the stored form. The
 * flat case writes the stored form directly.
 */
#include "modules/effects/qel_biquad.h"

#include "parameters/parameter_math.h"

#include <math.h>

static void qel_biquad_store(t_qel_biquad *b, float a0, float b0, float b1, float b2, float a1,
                             float a2)
{
    // b0, a1 and a2 are stored first because c1 and c2 are built from their normalised values, not
    // from the raw arguments. a0 must not be 0.
    b->b0 = b0 / a0;
    b->a1 = a1 / a0;
    b->a2 = a2 / a0;
    b->c1 = b1 / a0 - b->a1 * b->b0;
    b->c2 = b2 / a0 - b->a2 * b->b0;
}

void qel_biquad_design(t_qel_biquad *b, int type, float gain, float frequency, float q,
                       float omega_per_hz)
{
    const float w0 = omega_per_hz * frequency;
    const float cs = cosf(w0);
    const float sn = sinf(w0);
    // q divides here, so it must not be 0.
    const float alpha = sn / (2.0f * q);
    // A carries half the gain in dB: 6 dB gives A = 1.41, and a peak then reaches A * A, about
    // 2.0, at its centre. At 0 dB A is 1 and the peak's numerator equals its denominator.
    const float A = parameter_math::toFloat(pow(10.0, 0.025 * (double)gain));
    const float sq = 2.0f * sqrtf(A) * alpha;
    switch (type)
    {
        case QEL_BAND_LOW_SHELF:
            qel_biquad_store(
                b, (A + 1.0f) + (A - 1.0f) * cs + sq, A * ((A + 1.0f) - (A - 1.0f) * cs + sq),
                2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs), A * ((A + 1.0f) - (A - 1.0f) * cs - sq),
                -2.0f * ((A - 1.0f) + (A + 1.0f) * cs), (A + 1.0f) + (A - 1.0f) * cs - sq);
            break;
        case QEL_BAND_HIGHPASS:
            qel_biquad_store(b, 1.0f + alpha, (1.0f + cs) / 2.0f, -(1.0f + cs), (1.0f + cs) / 2.0f,
                             -2.0f * cs, 1.0f - alpha);
            break;
        case QEL_BAND_PEAK:
            qel_biquad_store(b, 1.0f + alpha / A, 1.0f + alpha * A, -2.0f * cs, 1.0f - alpha * A,
                             -2.0f * cs, 1.0f - alpha / A);
            break;
        case QEL_BAND_LOWPASS:
            qel_biquad_store(b, 1.0f + alpha, (1.0f - cs) / 2.0f, 1.0f - cs, (1.0f - cs) / 2.0f,
                             -2.0f * cs, 1.0f - alpha);
            break;
        case QEL_BAND_HIGH_SHELF:
            qel_biquad_store(
                b, (A + 1.0f) - (A - 1.0f) * cs + sq, A * ((A + 1.0f) + (A - 1.0f) * cs + sq),
                -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs), A * ((A + 1.0f) + (A - 1.0f) * cs - sq),
                2.0f * ((A - 1.0f) - (A + 1.0f) * cs), (A + 1.0f) - (A - 1.0f) * cs - sq);
            break;
        default:
            // With these values the tick returns its input unchanged.
            b->b0 = 1.0f;
            b->a1 = b->a2 = b->c1 = b->c2 = 0.0f;
            break;
    }
}
