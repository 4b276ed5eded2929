// The brass model's bore: per MIDI note a length from the note's pitch and a delay of the travel
// to the far end and back.
#include "modules/wave_guide/brass_record.h"

#include <math.h>

static int32_t brass_clamp_delay(double d)
{
    if (!(d >= 1.0))
        return 1;
    return d > BRASS_MAX_DELAY ? BRASS_MAX_DELAY : (int32_t)d;
}

void brass_compute_note_impedance(t_brass *x, double length, int note)
{
    x->note_resonance[note] = length;
    x->bore_delay[note] = brass_clamp_delay(floor(length * x->rate / 170.0 + 0.5));
}

void brass_compute_impedance(t_brass *x)
{
    const int overblow = (int)x->overblow_note.getValue();
    x->radiation_coef[1] = x->radiation_coef[6] = 1.0;
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        double k = 85.0 / (440.0 * brass_note_ratio(n));
        if (n >= overblow)
            k *= 3.0;
        if (k < 170.0 / x->rate)
            k = 170.0 / x->rate;
        brass_compute_note_impedance(x, k, n);
        x->secondary_bore_delay[n] = n < overblow
                                         ? x->bore_delay[n]
                                         : brass_clamp_delay(floor(x->bore_delay[n] / 3.0 + 0.5));
    }
}
