// guitar_string_ht3: the second acoustic string. It shares guitar_string's record, parameter
// names, state text and messages but has its own filters: third-order loss sets for the fretted
// and the open string, dispersion at the bridge only, body dips on polarisation 1, a palm-mute
// corner from pm_frequency alone, and two outputs balanced by dry_wet_balance.
//   inputs: 1 palm mute, 2 left-hand mute, 3 pluck trigger, 4 hammer trigger, 5 fret pitch,
//           6 pitch bend, 7 velocity
//   outputs: 1 and 2 the bridge signal times the output gains A and B
#include "modules/dsp/corner_below_half_rate.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_record.h"

#include <math.h>
#include <string.h>

// guitar_string's table without variable_inharmonicity_on and pm_frequency_mod, in the same
// order; the hidden body parameters are not registered.
static const t_gs_table *guitar_string_ht3_table()
{
    static t_gs_param_row rows[GS_MAX_PARAMETERS];
    static const t_gs_table table = []
    {
        int n = 0;
        for (int k = 0; k < guitar_string_table.count; ++k)
        {
            const t_gs_param_row &r = guitar_string_table.rows[k];
            if (r.id != GS_VARIABLE_INHARMONICITY_ON && r.id != GS_PM_FREQUENCY_MOD)
                rows[n++] = r;
        }
        return t_gs_table{rows, n, guitar_string_table.shifts, guitar_string_table.shift_count};
    }();
    return &table;
}

static float ht3_e(t_guitar_string *x, int id)
{
    return *guitar_string_effective(x, id);
}

static float ht3_w0(const t_guitar_string *x)
{
    return 6.283186f * x->f0 / x->sample_rate;
}

// The output gains of dry_wet_balance x: A = 12·(sin x·cos x)², B = 12·cos⁴x.
static void ht3_output_targets(t_guitar_string *x, float g[2])
{
    const float v = guitar_string_value(x, GS_DRY_WET_BALANCE);
    const float s = sinf(v), c = cosf(v);
    g[0] = 12.0f * (s * c) * (s * c);
    g[1] = 12.0f * c * c * c * c;
}

void guitar_string_ht3_aim_output_gains(t_guitar_string *x)
{
    float g[2];
    ht3_output_targets(x, g);
    for (int k = 0; k < 2; ++k)
    {
        x->output_gains[k].rampLength = GS_RAMP_LENGTH;
        x->output_gains[k].rampTo(g[k]);
    }
}

// One loss set: three first-order shelves with DC gain 1 and Nyquist gains g², l², o² at 200,
// 2000 and 10000 Hz, times the broadband gain t; `scale` weakens the open string's set.
static void ht3_design_loss_set(t_guitar_string *x, int set, float scale)
{
    const float fs = x->sample_rate, T = 1.0f / fs;
    const float N0 = floorf(fs / (2.0f * x->f0));
    const int gamma_id[2] = {GS_GAMMA_S1, GS_GAMMA_S2}, delta_id[2] = {GS_DELTA0_S1, GS_DELTA0_S2};
    // Corners held below half the rate, where a shelf's pole would leave the unit circle.
    const float h[3] = {tanf(3.1415927f * corner_below_half_rate(200.0f, fs) * T),
                        tanf(3.1415927f * corner_below_half_rate(2000.0f, fs) * T),
                        tanf(3.1415927f * corner_below_half_rate(10000.0f, fs) * T)};
    for (int p = 0; p < 2; ++p)
    {
        const float G = scale * ht3_e(x, gamma_id[p]);
        const float d = scale * guitar_string_value(x, delta_id[p]);
        const float g = expf(-N0 * 200.0f * T * G);
        const float l = expf(-N0 * 2000.0f * T * G) / (g * g);
        const float o = expf(-N0 * 10000.0f * T * G) / (g * g * l * l);
        const float t = expf(-d * N0 * T);
        const float q[3] = {g, l, o};
        float num[4] = {t, 0.0f, 0.0f, 0.0f}, den[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 3; ++k)
        {
            const float kk = 1.0f / (q[k] * h[k] + 1.0f);
            const float b0 = (q[k] + h[k]) * q[k] * kk, b1 = (h[k] - q[k]) * q[k] * kk;
            const float a1 = (q[k] * h[k] - 1.0f) * kk;
            for (int j = k + 1; j > 0; --j)
            {
                num[j] = num[j] * b0 + num[j - 1] * b1;
                den[j] = den[j] + den[j - 1] * a1;
            }
            num[0] *= b0;
        }
        t_gs_third_order *f = &x->loss3[set];
        for (int k = 0; k < 4; ++k)
        {
            f->b[k][p] = f->b[k][2 + p] = num[k];
            f->a[k][p] = f->a[k][2 + p] = den[k];
        }
        x->loss3_delay[set][p] = gs_phase_delay(num, 4, den, 4, ht3_w0(x));
    }
}

void guitar_string_ht3_design_loss(t_guitar_string *x)
{
    ht3_design_loss_set(x, 0, 1.0f);
    ht3_design_loss_set(x, 1, 0.8f);
}

// Two dips of -3.15 dB at Q 25; body_attenuation_dB and body_Q do not reach them.
void guitar_string_ht3_design_body(t_guitar_string *x)
{
    static const double sizes[5] = {0.8, 0.9, 1.0, 1.05, 1.1};
    static const double A[2] = {0.8341612553937039, 0.8341612438466431};
    static const double inverse_A[2] = {1.1988089755235924, 1.1988089921183698};
    const int size = (int)guitar_string_value(x, GS_BODY_SIZE);
    const double c = size >= 0 && size <= 4 ? sizes[size] : 1.0;
    const double w[2] = {609.4689917564392 * c / x->sample_rate,
                         1174.9556851387024 * c / x->sample_rate};
    for (int k = 0; k < 2; ++k)
        guitar_string_peaking(x->body[k], w[k], A[k], inverse_A[k], 0.02 * sin(w[k]));
}

void guitar_string_ht3_design_palm_mute(t_guitar_string *x)
{
    const float fs = x->sample_rate;
    const float fc = fminf(ht3_e(x, GS_PM_FREQUENCY) * x->f0, 0.4f * fs);
    x->palm = gs_bilinear_lowpass(tanf(fc * 3.14159f / fs));
    const float num[2] = {x->palm.b0, x->palm.b1}, den[2] = {x->palm.a0, x->palm.a1};
    x->palm_delay = -gs_phase_delay(num, 2, den, 2, ht3_w0(x));
}

void guitar_string_design_soft_hard(t_guitar_string *x)
{
    const float fs = x->sample_rate;
    const float fc = fminf(ht3_e(x, GS_PLECTRUM_SOFT_HARD), 0.4f * fs);
    x->softness = gs_bilinear_lowpass(tanf(3.14159f * fc / fs));
    x->softness_state = 0.0f;
}

void guitar_string_ht3_setup(t_module *m)
{
    t_guitar_string *x = (t_guitar_string *)m;
    gs_update_all_effective(&x->parameters);
    float g[2];
    ht3_output_targets(x, g);
    for (int k = 0; k < 2; ++k)
        x->output_gains[k] = t_smooth_var{g[k], g[k], 0.0f, 0, GS_RAMP_LENGTH};
    x->variable_inharmonicity = 0; // dispersion at the bridge only, for the open string
    guitar_string_setup_open_string(x);

    guitar_string_ht3_design_body(x);
    guitar_string_ht3_design_loss(x);
    guitar_string_select_loss_set(x, false);
    x->loss_flag = 0;
    guitar_string_design_fixed_dispersion(x);
    guitar_string_place_taps(x);
    guitar_string_design_nut(x);
    guitar_string_design_hammer(x);
    guitar_string_ht3_design_palm_mute(x);
    guitar_string_couple(x);
    guitar_string_design_soft_hard(x);
}

static int guitar_string_ht3_set_parameter(t_module *m, t_message *message)
{
    // MIDI-scale messages reach the table up to the body parameters, plain values up to the
    // semitone offset.
    static const t_gs_message_rules rules = {GS_BODY_SIZE, true, GS_SEMITONE_OFFSET};
    t_guitar_string *x = (t_guitar_string *)m;
    if (gs_apply_message(m, &x->parameters, message, rules))
        guitar_string_recompute(x, message->id);
    return 0;
}

t_module *create_guitar_string_ht3(const char *text)
{
    // Its records read "guitar_string", so their state-text blocks are headed by that name.
    const t_gs_record_kind kind = {GS_MODEL_HT3,
                                   "guitar_string",
                                   guitar_string_ht3_table(),
                                   7,
                                   2,
                                   guitar_string_ht3_process,
                                   guitar_string_ht3_set_parameter,
                                   guitar_string_save_acoustic_state,
                                   guitar_string_load_acoustic_state,
                                   guitar_string_get_acoustic_parameter,
                                   guitar_string_ht3_setup};
    return guitar_string_create_record(text, kind);
}
