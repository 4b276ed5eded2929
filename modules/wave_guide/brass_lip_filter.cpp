// The brass model's lip resonance (a delayed resonator or a mass-spring oscillator, by `mode`)
// and its per-note filters: the transient low-passes, the pitch-tracking band-passes and the
// band-passes of quality 1.
#include "modules/wave_guide/brass_record.h"

#include <math.h>

// Designs the lip resonance and three banks of per-note filters from the current parameters and
// sample rate. The sign of the mode picks one of two lip designs, which share a twelve-term
// coefficient array and also set the lip delay and phase delay in whole samples. The note filters
// are stored as denominator and numerator rows, already divided so that the first denominator term
// is 1.
#define BRASS_PI       3.14159265358979
#define BRASS_LIP_MAX  (BRASS_LINE_SIZE - 1)
#define BRASS_MIN_TR_Q 0.001 // the low-pass Q range starts at 0, which the design divides by

// A delay in samples held to what the lines can hold; no number gives the longest.
static int32_t brass_lip_samples(double d, int32_t lowest)
{
    // The negated test is also true for NaN, which `d >= BRASS_LIP_MAX` would let through to the
    // integer cast.
    if (!(d < BRASS_LIP_MAX))
        return BRASS_LIP_MAX;
    return d < lowest ? lowest : (int32_t)d;
}

void brass_design_lip_filter(t_brass *x)
{
    const double fs = x->rate;
    const double q = x->reed_quality_factor.getValue();
    const double phase = x->reed_phase_lag.getValue();
    const double gain = x->reed_gain.getValue();
    double *c = x->reed.filter;
    if (x->mode_sign == -1.0)
    {
        const double b = 0.0; // the lip loss: no parameter sets it
        const double qs = q * 0.8105694691387021;
        // The root needs qs below 2, which means a quality parameter below about 2.467.
        const double w = 2.0 * x->reed_omega / sqrt(4.0 - qs * qs);
        // Half a period in samples, rounded. With q at 0 and a lip at 441 Hz, a rate of 44,100
        // gives 50 + 0.49999, so m is 50.
        const int32_t m = brass_lip_samples(
            floor(BRASS_PI * fs / w + (0.5 - (b - 1.0) / (2.0 - b - 1.0 / (0.00001 + b)))), 1);
        x->reed.delay = m;
        // The lag is in degrees and 180 degrees equals m: a lag of 90 with m at 50 gives 25
        // samples.
        x->reed.phase_delay = brass_lip_samples(floor(phase * 0.005555555555555556 * m + 0.5), 0);
        const double r = exp(-1.5707963267949 * qs) * (1.0 - b);
        const double f = 1.0 - qs * (0.5 / fs) * w;
        const double g = gain * (0.63661977236758 / fs) * w;
        // The gain scales only the last six terms; the first six depend on frequency and quality
        // alone.
        const double coefficients[12] = {b + f, -b * f, 0.0, -r,  r * f,  0.0,
                                         g,     -b * g, 0.0, 0.0, -r * g, 0.0};
        for (int k = 0; k < 12; ++k)
            c[k] = coefficients[k];
    }
    else if (x->mode_sign == 1.0)
    {
        const double w = 2.0 * x->reed_omega / sqrt(4.0 - q * q);
        x->reed.delay = 3;
        x->reed.phase_delay = brass_lip_samples(floor(0.01745329251994 * fs * phase / w + 0.5), 0);
        // Centred differences of a mass-spring equation: k weighs the acceleration, t the damping,
        // and s divides by the weight of the newest value.
        const double k = fs * fs / (w * w), t = fs * q / (2.0 * w), s = 1.0 / (k + t);
        // The other design fills more of these terms, so all twelve are cleared before three are
        // set.
        for (int j = 0; j < 12; ++j)
            c[j] = 0.0;
        c[0] = (2.0 * k - 1.0) * s;
        c[1] = (t - k) * s;
        c[6] = gain * s;
    }
}

void brass_build_note_low_passes(t_brass *x)
{
    double qt = x->tr_filter_Q.getValue();
    // The negated test sends NaN to the minimum as well.
    if (!(qt >= BRASS_MIN_TR_Q))
        qt = BRASS_MIN_TR_Q;
    double(*den)[3] = x->transient_low_pass[0];
    double(*num)[3] = x->transient_low_pass[1];
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        const double w = BRASS_TWO_PI * x->reference_pitch * brass_note_ratio(n) / x->rate;
        const double a = sin(w) * (0.5 / qt), cw = cos(w);
        den[n][0] = 1.0;
        den[n][1] = -2.0 * cw / (1.0 + a);
        den[n][2] = (1.0 - a) / (1.0 + a);
        // Numerator and denominator have equal sums, so a constant signal passes at gain 1.
        num[n][0] = num[n][2] = (1.0 - cw) / (2.0 * (1.0 + a));
        num[n][1] = (1.0 - cw) / (1.0 + a);
    }
}

void brass_build_note_band_passes(t_brass *x)
{
    const double qb = x->pitch_tracking_bp_Q.getValue();
    const double width = x->pitch_tracking_bp_width.getValue();
    double(*den)[5] = x->tracking_band_pass[0];
    double(*num)[5] = x->tracking_band_pass[1];
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        const double f = x->reference_pitch * brass_note_ratio(n);
        // A low-pass at f * width is multiplied by a high-pass at f / width. With f at 440 and a
        // width of 2 the band runs from 220 to 880 Hz.
        const double w1 = BRASS_TWO_PI * f * width / x->rate;
        const double w2 = (f / width) * BRASS_TWO_PI / x->rate;
        const double r = sin(w1) / (2.0 * qb), t = sin(w2) / (2.0 * qb);
        const double o = -2.0 * cos(w1), u = -2.0 * cos(w2);
        const double v = 1.0 / ((1.0 + r) * (1.0 + t));
        den[n][0] = 1.0;
        den[n][1] = (o * (1.0 + t) + (1.0 + r) * u) * v;
        den[n][2] = (o * u + (1.0 + r) * (1.0 - t) + (1.0 + t) * (1.0 - r)) * v;
        den[n][3] = (o * (1.0 - t) + u * (1.0 - r)) * v;
        den[n][4] = (1.0 - r) * (1.0 - t) * v;
        const double s = (1.0 + cos(w2)) * (1.0 - cos(w1));
        num[n][0] = num[n][4] = 0.25 * s * v;
        num[n][1] = num[n][3] = 0.0;
        // The numerator is 0.25 * s * (1, 0, -2, 0, 1), so this middle term is -0.5 * s * v.
        num[n][2] = (0.5 * s - s) * v;
    }
}

void brass_build_note_band_pass_q1(t_brass *x)
{
    double(*den)[3] = x->note_band_pass[0];
    double(*num)[3] = x->note_band_pass[1];
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        // The pitch is fixed at 440, so a change of reference pitch does not affect this bank.
        const double w = BRASS_TWO_PI * 440.0 * brass_note_ratio(n) / x->rate;
        const double a = sin(w) / 2.0, cw = cos(w);
        den[n][0] = 1.0;
        den[n][1] = -2.0 * cw / (1.0 + a);
        den[n][2] = (1.0 - a) / (1.0 + a);
        num[n][0] = a / (1.0 + a);
        num[n][1] = 0.0;
        num[n][2] = -a / (1.0 + a);
    }
}
