// The brass model's per-note lip constants (zeta, the lip stiffness and the Bernoulli
// coefficient, from the per-note lip tables and the bore radius) and the instrument reset.
#include "modular/QelGuiQueueWriter.h"
#include "modules/wave_guide/brass_record.h"

#include <math.h>

// Turns the per-note lip tables, the bore radius and Psi into three derived tables: zeta,
// stiffness and the Bernoulli coefficient. Each is computed from its sources alone, so it can be
// rebuilt at any time, but only after those sources are written. The reset relies on this: it
// writes parameters and lip tables first, then derives, then copies the new zeta into the velocity
// tables.
void brass_compute_note_zeta_table(t_brass *x)
{
    const double r = x->tube_radius.getValue();
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        const double f = x->reed_freq[n];
        const double zeta = sqrt((double)x->reed_height[n] / x->reed_mass[n]) * 0.8749 *
                            x->reed_width[n] / (f * r * r);
        // A zero mass or radius also gives infinity or NaN and is caught here.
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
        // The glide starts from the value now driven, so nothing jumps: from 0.2 to 0.3 at a rate
        // of 1/100 the increment is 0.001.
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
        // The radius enters as its fourth power, so doubling it divides the stiffness by 16. Mass
        // and frequency play no part.
        x->note_stiffness[n] = (float)(wh * wh * (psi * 0.1032) * (1e-6 / (r * r * r * r)));
    }
}

void brass_compute_note_bernoulli(t_brass *x)
{
    const double psi = x->Psi.getValue();
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        const double f = x->reed_freq[n];
        // Doubling the lip frequency quadruples the coefficient; width and radius do not enter.
        x->note_bernoulli[n] =
            (float)((double)x->reed_mass[n] * x->reed_height[n] * (psi * 1.32367e-7) * f * f);
    }
}

static void brass_report_value(t_brass *x, const t_brass_float &p)
{
    if (x->module.listener != nullptr)
        x->module.listener->writeInt(&x->module, p.getIndex(), p.getMidiValue());
}

static void brass_set_and_report(t_brass *x, t_brass_float &p, float value)
{
    // The value is set first because the report reads it back from the parameter.
    p.updateValue(value);
    brass_report_value(x, p);
}

// Back to a playable instrument: the bore, mouthpiece and lip parameters take factory values
// (set without notification, each reported), then everything derived from them is rebuilt.
void brass_reset_instrument(t_brass *x)
{
    brass_clear_lines(x);
    x->reed_delay_increment = 0.0;
    // Equal current and target with a zero increment end any lip delay glide under way.
    x->reed_delay_current = x->reed_delay_target = (double)x->reed.delay;
    brass_set_and_report(x, x->tube_losses_gain, 1.027988f);
    brass_set_and_report(x, x->loss_embouchure, 1.048382f);
    brass_set_and_report(x, x->embouchure_gain, 1.027988f);
    brass_set_and_report(x, x->reed_gain, 2.0f);
    brass_set_and_report(x, x->cup_radius, 0.006344f);
    x->embouchure_radius.updateValue(0.00154f);
    x->embouchure_length.updateValue(0.01633f);
    brass_report_value(x, x->embouchure_radius);
    brass_report_value(x, x->embouchure_length);
    brass_set_and_report(x, x->tube_radius, 0.002098f);
    // The angle is kept in radians beside its parameter in degrees, so both are set here:
    // 2.0000238 degrees is 0.034907.
    x->tube_theta = 0.034907;
    brass_set_and_report(x, x->tube_theta_degree, 2.0000238f);
    brass_set_and_report(x, x->reed_viscosity, 0.4f);
    brass_set_and_report(x, x->reed_flow_inertia, 1.0f);
    brass_set_and_report(x, x->reed_opening, 0.4f);
    brass_set_and_report(x, x->z_cor, 0.075f);
    brass_compute_impedance(x);
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        x->note_corresp_table[n] = n;
        x->freq_shift[n] = 0.0f;
        x->reed_freq[n] = 3149.6062f;
        x->reed_deph[n] = 45.0f;
        x->reed_Q[n] = 0.5f;
        x->reed_mass[n] = 0.025f;
        x->length_correction[n] = 0;
        x->baU_pitch[n] = 0.0f;
    }
    brass_compute_note_zeta(x);
    brass_compute_note_stiffness(x);
    brass_compute_note_bernoulli(x);
    for (int n = 0; n < BRASS_NOTES; ++n)
    {
        // Needs the zeta table rebuilt above; every velocity of a note starts from that note's
        // single value.
        for (double &v : x->zeta_tuning[n].velocity)
            v = x->zeta_note[n];
        for (double &v : x->reed_baU[n].velocity)
            v = 0.0;
    }
}
