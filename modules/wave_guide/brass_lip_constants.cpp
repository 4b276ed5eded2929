// The brass model's per-note lip constants (zeta, the lip stiffness and the Bernoulli
// coefficient, from the per-note lip tables and the bore radius) and the instrument reset.
#include "modules/wave_guide/brass_record.h"

#include <math.h>

void brass_compute_note_zeta_table(t_brass *x)
{
    const double r = x->tube_radius.getValue();
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        const double f = x->reed_freq[n];
        const double zeta = sqrt((double)x->reed_height[n] / x->reed_mass[n]) * 0.8749 *
                            x->reed_width[n] / (f * r * r);
        if (isfinite(zeta)) // a lip frequency of 0 keeps the note's previous zeta
            x->zeta_note[n] = (float)zeta;
    }
}

void brass_compute_note_zeta(t_brass *x)
{
    brass_compute_note_zeta_table(x);
    if (x->tuning_target == BRASS_TARGET_ZETA)
    {
        t_brass_tuning_glide &g = x->tuning_glide[0];
        g.target = x->zeta_note[x->current_note];
        g.increment = (g.target - *g.driven) * x->interpolation_rate;
    }
}

void brass_compute_note_stiffness(t_brass *x)
{
    const double r = x->tube_radius.getValue();
    const double psi = x->Psi.getValue();
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        const double wh = (double)x->reed_width[n] * x->reed_height[n];
        x->note_stiffness[n] = (float)(wh * wh * (psi * 0.1032) * (1e-6 / (r * r * r * r)));
    }
}

void brass_compute_note_bernoulli(t_brass *x)
{
    const double psi = x->Psi.getValue();
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        const double f = x->reed_freq[n];
        x->note_bernoulli[n] =
            (float)((double)x->reed_mass[n] * x->reed_height[n] * (psi * 1.32367e-7) * f * f);
    }
}

void brass_reset_instrument(t_brass *) {}
