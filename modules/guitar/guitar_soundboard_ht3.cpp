// guitar_soundboard_ht3: the guitar body of the HT-3 model. Its plate is a feedback delay
// network: four shorter lines mixed through an orthogonal matrix, each closed by a third-order
// loss filter (a gain and three shelving sections at 200 Hz, 2 kHz and 10 kHz) whose loss grows
// with frequency. Everything else is the guitar_soundboard record; its state text carries the
// same type name.
#include "modules/dsp/corner_below_half_rate.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_soundboard_record.h"

#include <math.h>

static const float ht3_mix[GSB_LINES][GSB_LINES] = {
    {-0.270948112f, 0.850902081f, -0.423348188f, -0.152738601f},
    {-0.274497986f, 0.248048499f, 0.826981902f, -0.423348188f},
    {-0.442924798f, 0.135111704f, 0.248048499f, 0.850902081f},
    {-0.809355021f, -0.442924798f, -0.274497986f, -0.270948112f}};
static const float ht3_in_gains[GSB_LINES] = {0.898926795f, 1.64716029f, 0.217311904f,
                                              0.656939328f};
static const float ht3_out_taps[GSB_LINES] = {0.219842255f, 0.413601071f, 0.0551127754f,
                                              0.166030481f};

// Each line's loss filter: gain 1 at 0 Hz in every shelf, so F alone sets the decay there. The
// product is expanded in double precision.
static void guitar_soundboard_ht3_update_plate(t_guitar_soundboard *x)
{
    x->plate_rate = soundboard_decay_rate(&x->plate_decay, &x->decay_offset);
    const double fs = x->sample_rate, o = x->plate_tone.getValue();
    // Corners held below half the rate: at rates below 20 kHz the 10 kHz shelf would otherwise
    // turn its pole outside the unit circle and the plate would grow until it is no number.
    const double T[3] = {tan(M_PI * corner_below_half_rate(200.0f, (float)fs) / fs),
                         tan(M_PI * corner_below_half_rate(2000.0f, (float)fs) / fs),
                         tan(M_PI * corner_below_half_rate(10000.0f, (float)fs) / fs)};
    for (int k = 0; k < GSB_LINES; ++k)
    {
        const double N = (double)x->length[k];
        const double F = exp(-(double)x->plate_rate * N / fs);
        const double e1 = exp(-200.0 * o * N / fs), e2 = exp(-2000.0 * o * N / fs),
                     e3 = exp(-10000.0 * o * N / fs);
        const double g1 = e1, g2 = e2 / (g1 * g1), g3 = e3 / (g1 * g1 * g2 * g2);
        const double g[3] = {g1, g2, g3};
        double n0[3], n1[3], p[3];
        for (int j = 0; j < 3; ++j)
        {
            const double d = 1.0 / (g[j] * T[j] + 1.0);
            n0[j] = (g[j] + T[j]) * g[j] * d;
            n1[j] = (T[j] - g[j]) * g[j] * d;
            p[j] = (g[j] * T[j] - 1.0) * d;
        }
        t_gsb_section &f = x->loss[k];
        f.b[0] = (float)(F * n0[0] * n0[1] * n0[2]);
        f.b[1] = (float)(F * (n0[0] * n0[1] * n1[2] + n0[2] * (n0[0] * n1[1] + n1[0] * n0[1])));
        f.b[2] = (float)(F * (n0[2] * n1[0] * n1[1] + n1[2] * (n0[0] * n1[1] + n1[0] * n0[1])));
        f.b[3] = (float)(F * n1[0] * n1[1] * n1[2]);
        f.a[1] = (float)(p[0] + p[1] + p[2]);
        f.a[2] = (float)((p[0] + p[1]) * p[2] + p[0] * p[1]);
        f.a[3] = (float)(p[0] * p[1] * p[2]);
        // The rounded denominator nearly cancels at 0 Hz: scale the numerator to it, so that the
        // line still loses exactly F per pass there.
        const double den = 1.0 + (double)f.a[1] + (double)f.a[2] + (double)f.a[3];
        const double num = (double)f.b[0] + (double)f.b[1] + (double)f.b[2] + (double)f.b[3];
        if (num != 0.0 && den != 0.0)
            for (float &c : f.b)
                c = (float)((double)c * F * den / num);
    }
}

static const t_gsb_variant guitar_soundboard_ht3_variant = {
    {0.0020204082f, 0.002201814f, 0.0025646258f, 0.0028820862f},
    ht3_mix,
    ht3_in_gains,
    ht3_out_taps,
    0.0f,
    0.2f,
    1.0f,
    false,
    guitar_soundboard_ht3_update_plate};

t_module *create_guitar_soundboard_ht3(const char *text)
{
    return guitar_soundboard_create(text, &guitar_soundboard_ht3_variant);
}
