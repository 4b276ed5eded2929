// The second-order section of the QEL equalisers: direct form II with the output taken from the
// input directly, storing b0, a1, a2, c1 = b1 - a1 b0 and c2 = b2 - a2 b0 (a0 divided out), and
// its cookbook designs by band type.
#pragma once

enum
{
    QEL_BAND_NONE = 0,
    QEL_BAND_LOW_SHELF = 1,
    QEL_BAND_HIGHPASS = 2,
    QEL_BAND_PEAK = 3,
    QEL_BAND_LOWPASS = 4,
    QEL_BAND_HIGH_SHELF = 5
};

typedef struct t_qel_biquad
{
    float c1, c2, a1, a2, b0;
} t_qel_biquad;

// `omega_per_hz` is 2 pi / sample rate; gain in dB (the shelves and the peak only), frequency in
// Hz. Any type other than 1 to 5 is flat. The history is not touched.
void qel_biquad_design(t_qel_biquad *b, int type, float gain, float frequency, float q,
                       float omega_per_hz);

// One sample through the section; s[0] and s[1] are its history s1 and s2.
inline float qel_biquad_tick(const t_qel_biquad *b, float x, float *s)
{
    const float s1 = s[0];
    const float s2 = s[1];
    const float w = x - b->a1 * s1 - b->a2 * s2;
    const float y = b->b0 * x + b->c1 * s1 + b->c2 * s2;
    s[1] = s1;
    s[0] = w;
    return y;
}
