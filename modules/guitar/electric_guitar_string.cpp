// electric_guitar_string: the string without body whose outputs carry the waves leaving and
// reaching the bridge for a pickup. This unit holds its parameter table, its state-text lines
// and report list, its creator and the set-up that derives its coefficients.
//   inputs: 1 palm mute, 2 left-hand mute, 3 pluck trigger, 4 hammer trigger, 5 fret pitch,
//           6 pitch bend, 7 velocity, 8 palm-mute corner modulation
//   outputs: 1 the wave leaving the bridge, 2 the wave reaching it
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_record.h"

#include <math.h>
#include <string.h>

// Registration order; semitone_offset follows.
static const t_gs_param_row electric_rows[] = {
    {GS_GAMMA_OFFSET, "Gamma_offset", GS_LINEAR, -42.0f, 42.0f, 0.0f},
    {GS_INHARMONICITY_OFFSET, "inharmonicity_offset", GS_LINEAR, -42.0f, 42.0f, 0.0f},
    {GS_MODE_COUPLING_OFFSET, "mode_coupling_offset", GS_LINEAR, -42.0f, 42.0f, 0.0f},
    {GS_HAM_AMPLITUDE_OFFSET, "ham_amplitude_offset", GS_LINEAR, -80.0f, 80.0f, 0.0f},
    {GS_NUT_FREQUENCY_OFFSET, "nut_frequency_offset", GS_LINEAR, -42.0f, 42.0f, 0.0f},
    {GS_PM_FREQUENCY_OFFSET, "pm_frequency_offset", GS_LINEAR, -42.0f, 42.0f, 0.0f},
    {GS_PLECTRUM_STIFFNESS_OFFSET, "plectrum_stiffness_offset", GS_LINEAR, -42.0f, 42.0f, 0.0f},
    {GS_VELOCITY_MOD_OFFSET, "velocity_mod_offset", GS_LINEAR, -42.0f, 42.0f, 0.0f},
    {GS_PLECTRUM_SOFT_HARD_OFFSET, "plectrum_soft_hard_offset", GS_LINEAR, -80.0f, 80.0f, 0.0f},
    {GS_PLECTRUM_POSITION_OFFSET, "plectrum_position_offset", GS_LINEAR, -127.0f, 127.0f, 0.0f},
    {GS_DELTA0_S1, "delta0_s1", GS_EXP, 0.05f, 32.0f, 0.05f},
    {GS_GAMMA_S1, "Gamma_s1", GS_EXP, 1000.0f, 20000.0f, 10000.0f},
    {GS_INHARMONICITY_S1, "inharmonicity_s1", GS_EXP, 0.02f, 0.15f, 0.02f},
    {GS_DELTA0_S2, "delta0_s2", GS_EXP, 0.05f, 32.0f, 0.05f},
    {GS_GAMMA_S2, "Gamma_s2", GS_EXP, 1000.0f, 20000.0f, 10000.0f},
    {GS_INHARMONICITY_S2, "inharmonicity_s2", GS_EXP, 0.02f, 0.15f, 0.02f},
    {GS_BALANCE_S1_S2, "balance_s1_s2", GS_LINEAR, 0.0f, 1.0f, 0.0f},
    {GS_SWITCHING_TIME, "switching_time", GS_EXP, 0.005f, 0.04f, 0.01f},
    {GS_MUTING_TIME, "muting_time", GS_EXP, 0.02f, 0.6f, 0.1f},
    {GS_Z_MUTE, "Z_mute", GS_EXP, 0.01f, 100.0f, 1.0f},
    {GS_PLECTRUM_PROTRUSION, "plectrum_protrusion", GS_EXP, 0.0002f, 0.001f, 0.0005f},
    {GS_PLECTRUM_STIFFNESS, "plectrum_stiffness", GS_EXP, 0.5f, 500.0f, 1.0f},
    {GS_PLECTRUM_STIFFNESS_MOD, "plectrum_stiffness_mod", GS_LINEAR, 0.0f, 6.0f, 0.0f},
    {GS_PLECTRUM_SPEED, "plectrum_speed", GS_EXP, 0.01f, 0.3f, 0.08f},
    {GS_PLECTRUM_SPEED_MOD, "plectrum_speed_mod", GS_LINEAR, -6.0f, 6.0f, 0.0f},
    {GS_PLECTRUM_DAMPING, "plectrum_damping", GS_EXP, 0.006f, 0.6f, 0.1f},
    {GS_PLECTRUM_DAMPING_MOD, "plectrum_damping_mod", GS_LINEAR, -6.0f, 6.0f, 0.0f},
    {GS_PLECTRUM_TYPE, "plectrum_type", GS_INT, 0.0f, 3.0f, 0.0f},
    {GS_PLECTRUM_POSITION, "plectrum_position", GS_LINEAR, 0.05f, 0.3f, 0.21f},
    {GS_PLECTRUM_SOFT_HARD, "plectrum_soft_hard", GS_EXP, 100.0f, 18000.0f, 5000.0f},
    {GS_MODE_COUPLING, "mode_coupling", GS_EXP, 0.01f, 7.0f, 1.0f},
    {GS_NUT_AMPLITUDE, "nut_amplitude", GS_LINEAR, 0.5f, 0.98f, 0.9f},
    {GS_NUT_FREQUENCY, "nut_frequency", GS_EXP, 0.1f, 200.0f, 1.0f},
    {GS_HAM_AMPLITUDE, "ham_amplitude", GS_EXP, 0.1f, 80.0f, 2.5f},
    {GS_HAM_FREQUENCY, "ham_frequency", GS_EXP, 50.0f, 2000.0f, 200.0f},
    {GS_HAM_AMPLITUDE_MOD, "ham_amplitude_mod", GS_LINEAR, 0.0f, 8.0f, 4.3f},
    {GS_PM_AMPLITUDE, "pm_amplitude", GS_LINEAR, 0.8f, 0.999f, 0.97f},
    {GS_PM_FREQUENCY, "pm_frequency", GS_EXP, 3.0f, 40.0f, 16.0f},
    {GS_PM_FREQUENCY_MOD, "pm_frequency_mod", GS_LINEAR, -1.0f, 1.0f, 0.0f},
};

// The shifted parameters in set-up order, each with its offset.
static const t_gs_shift electric_shifts[] = {
    {GS_GAMMA_S1, GS_GAMMA_OFFSET},
    {GS_GAMMA_S2, GS_GAMMA_OFFSET},
    {GS_INHARMONICITY_S1, GS_INHARMONICITY_OFFSET},
    {GS_INHARMONICITY_S2, GS_INHARMONICITY_OFFSET},
    {GS_MODE_COUPLING, GS_MODE_COUPLING_OFFSET},
    {GS_HAM_AMPLITUDE, GS_HAM_AMPLITUDE_OFFSET},
    {GS_NUT_FREQUENCY, GS_NUT_FREQUENCY_OFFSET},
    {GS_PM_FREQUENCY, GS_PM_FREQUENCY_OFFSET},
    {GS_PLECTRUM_STIFFNESS, GS_PLECTRUM_STIFFNESS_OFFSET},
    {GS_PLECTRUM_SOFT_HARD, GS_PLECTRUM_SOFT_HARD_OFFSET},
    {GS_PLECTRUM_POSITION, GS_PLECTRUM_POSITION_OFFSET},
    {GS_PLECTRUM_STIFFNESS_MOD, GS_VELOCITY_MOD_OFFSET},
    {GS_PLECTRUM_DAMPING_MOD, GS_VELOCITY_MOD_OFFSET},
    {GS_PLECTRUM_SPEED_MOD, GS_VELOCITY_MOD_OFFSET},
    {GS_HAM_AMPLITUDE_MOD, GS_VELOCITY_MOD_OFFSET},
};

// Both counts come from the array sizes, so an added row or shift is included without another
// edit. One offset may serve several parameters: GS_VELOCITY_MOD_OFFSET shifts four modulation
// depths.
static const t_gs_table electric_table = {
    electric_rows, (int)(sizeof electric_rows / sizeof electric_rows[0]), electric_shifts,
    (int)(sizeof electric_shifts / sizeof electric_shifts[0])};

// Kept by hand and handed to gs_load_state with its own length; adding a row to electric_rows does
// not extend it.
static const int electric_reports[] = {1,  2,  3,  64, 55, 70, 34, 36, 37, 4,  5,  6,  7,  8,
                                       9,  10, 18, 22, 23, 30, 40, 41, 42, 43, 47, 39, 46, 50,
                                       56, 57, 45, 44, 66, 67, 68, 69, 71, 72, 73, 19};

// The acoustic lines without the body and dry/wet ones, with plectrum_speed_mod after the
// damping modulation and pm_frequency_mod last, in their narrower name fields.
static const t_gs_state_line *electric_lines(int *count)
{
    // Static because callers receive a pointer to it. The acoustic lines kept and the ones added
    // below must fit in its 64 entries.
    static t_gs_state_line lines[64];
    // The initialiser runs once, on the first call, and fills the array as a side effect of
    // computing the count; later calls reuse both. C++ guards this initialisation when several
    // threads arrive together.
    static const int n = []
    {
        int k = 0;
        for (int j = 0; j < gs_acoustic_line_count; ++j)
        {
            const t_gs_state_line &line = gs_acoustic_lines[j];
            // These four ids have no row in electric_rows, so the electric string has no value to
            // save or load for them.
            if (line.id == GS_BODY_ATTENUATION_DB || line.id == GS_BODY_Q ||
                line.id == GS_BODY_SIZE || line.id == GS_DRY_WET_BALANCE)
                continue;
            lines[k++] = line;
            // Waiting for the effective line of the damping modulation puts the speed modulation's
            // pair directly after it, plain value first and effective value second.
            if (line.id == GS_PLECTRUM_DAMPING_MOD && line.effective)
            {
                lines[k++] = t_gs_state_line{GS_PLECTRUM_SPEED_MOD, false, 27};
                lines[k++] = t_gs_state_line{GS_PLECTRUM_SPEED_MOD, true, 27};
            }
        }
        // Only a plain line, because electric_shifts has no entry that would give this parameter a
        // separate shifted value.
        lines[k++] = t_gs_state_line{GS_PM_FREQUENCY_MOD, false, 28};
        return k;
    }();
    *count = n;
    return lines;
}

// Uses the same line list as electric_load_state, so the text written and the text expected share
// one order and one set of names.
static int electric_save_state(t_module *m, std::ostream &out, const char *indent)
{
    int n = 0;
    const t_gs_state_line *lines = electric_lines(&n);
    return gs_save_state(&((t_guitar_string *)m)->parameters, lines, n, out, indent);
}

// Besides the parameters, loading is given the output gains and the report list. It does not call
// the set-up or a redesign directly here; whatever follows a load happens through gs_load_state.
static int electric_load_state(t_module *m, std::istream &in)
{
    t_guitar_string *x = (t_guitar_string *)m;
    int n = 0;
    const t_gs_state_line *lines = electric_lines(&n);
    return gs_load_state(m, &x->parameters, x->gains, lines, n, electric_reports,
                         (int)(sizeof electric_reports / sizeof electric_reports[0]), in);
}

static int electric_get_parameter(t_module *m, int id, t_message *out)
{
    t_guitar_string *x = (t_guitar_string *)m;
    // The semitone offset has no row in electric_rows and lives in its own field, so its value is
    // passed beside the parameter set.
    return gs_get_parameter(m, &x->parameters, id, out, true, x->semitone_offset.value);
}

// The fretted (k = 1/82.4) or open (k = 1.5/82.4) one-pole loss of each polarisation: DC gain
// exp(-delta0·N/fs) and a corner that rises with Gamma.
static void electric_design_loss_set(t_guitar_string *x, int set, float k)
{
    const float fs = x->sample_rate, f = x->f0;
    // Half the open string's period in whole samples: at 48 kHz and 110 Hz, 218.18 becomes 218.
    const float N = floorf(fs / (2.0f * f));
    const int gamma_id[2] = {GS_GAMMA_S1, GS_GAMMA_S2}, delta_id[2] = {GS_DELTA0_S1, GS_DELTA0_S2};
    for (int p = 0; p < 2; ++p)
    {
        // Gamma is read with its offset applied, while delta0, which has no entry in
        // electric_shifts, is read as set.
        const float G = *guitar_string_effective(x, gamma_id[p]);
        const float g = expf(-guitar_string_value(x, delta_id[p]) * N / fs);
        // Raises the corner ever faster as Gamma grows: the factor is 1 at 1000, about 54.9 at
        // 10000 and about 241 at 20000.
        const float m = 1.0f + (G - 1000.0f) * (G - 1000.0f) * 6.648199e-7f;
        // With the fretted k, k · f is 1 for a string at 82.4 Hz. There, at 48 kHz and Gamma 1000,
        // d = 0.131 and the pole 1 / (d + 1) is 0.884; at Gamma 10000, d is about 71.8 and the
        // pole about 0.014, which leaves almost no filtering.
        const float d = 6.2831855f * G / fs * (k * f) * m;
        // A positive d keeps the pole between 0 and 1, so the filter is stable. At DC the factors
        // d / (d + 1) cancel and leave exactly g.
        const t_gs_first_order loss{g * d / (d + 1.0f), 0.0f, 1.0f, -1.0f / (d + 1.0f)};
        gs_first_order_lanes(&x->electric_loss[set], p, loss);
        // The numerator is 1 instead of the real b0 because a positive gain does not change the
        // phase delay. It is taken at the open string's fundamental, in radians per sample, and
        // stored for each set and polarisation.
        const float num[1] = {1.0f}, den[2] = {1.0f, loss.a1};
        x->loss3_delay[set][p] = gs_phase_delay(num, 1, den, 2, 6.2831855f * f / fs);
    }
}

// Designs both sets every time, so a fret change only has to select one. The sample loop indexes
// electric_loss with open_string, hence set 0 must be the fretted one and set 1 the open one. It
// is called from the set-up and again at a pluck edge when loss_flag is set.
void electric_guitar_string_design_loss(t_guitar_string *x)
{
    electric_design_loss_set(x, 0, 0.012135922f);
    electric_design_loss_set(x, 1, 0.018203883f);
}

// Order matters here: effective values are refreshed before any design reads them, the open string
// is set up before f0 and half_period are used, and the losses are designed and selected before
// the taps are placed.
void electric_guitar_string_setup(t_module *m)
{
    t_guitar_string *x = (t_guitar_string *)m;
    const float fs = x->sample_rate;
    gs_update_all_effective(&x->parameters);
    x->variable_inharmonicity = 1; // the junction carries the dispersion, designed per fret
    guitar_string_setup_open_string(x);
    const float w0 = 6.2831855f * x->f0 / fs;
    const int inharmonicity[2] = {GS_INHARMONICITY_S1, GS_INHARMONICITY_S2};
    // Each polarisation gets its own dispersion filter, written to its lane of bank 0, and the
    // filter's phase delay at the open fundamental is kept beside it.
    for (int p = 0; p < 2; ++p)
    {
        t_gs_dispersion d;
        gs_dispersion_design(&d, *guitar_string_effective(x, inharmonicity[p]), x->half_period,
                             true);
        gs_dispersion_lanes(&x->banks[0].dispersion, p, d);
        x->dispersion_delay[p] = gs_phase_delay(d.b, 5, d.a, 5, w0);
    }
    // A starting value without velocity scaling: the process function computes the contact's q
    // from plectrum_k at the start of every block, even before a first pluck.
    // electric_contact_start later replaces it with the stiffness scaled by velocity.
    x->plectrum_k = *guitar_string_effective(x, GS_PLECTRUM_STIFFNESS);

    electric_guitar_string_design_loss(x);
    // false selects the fretted set; electric_place_incoming chooses again when a fret change
    // starts.
    guitar_string_select_loss_set(x, false);
    // Everything was just designed from the current parameters, so no redesign is owed; a flag
    // left set would make the next pluck edge repeat the work in electric_pluck_redesign.
    x->loss_flag = x->dispersion_flag = x->tap_flag = 0;
    guitar_string_place_taps(x);
    guitar_string_design_nut(x);
    guitar_string_design_hammer(x);
    guitar_string_couple(x);
    guitar_string_design_soft_hard(x);
}

static int electric_set_parameter(t_module *m, t_message *message)
{
    // MIDI-scale messages reach the ids up to the commands, plain values up to the offset.
    static const t_gs_message_rules rules = {96, false, GS_SEMITONE_OFFSET};
    t_guitar_string *x = (t_guitar_string *)m;
    // Only a message that gs_apply_message reports as applied triggers a recompute, limited to
    // what depends on that id. The handler returns 0 in both cases.
    if (gs_apply_message(m, &x->parameters, message, rules))
        guitar_string_recompute(x, message->id);
    return 0;
}

t_module *create_electric_guitar_string(const char *text)
{
    // The entries are positional, so their order must follow t_gs_record_kind. The 8 and 2 are the
    // input and output counts and must match the ports that electric_guitar_string_process
    // fetches, inputs 1 to 8 and outputs 1 and 2.
    static const t_gs_record_kind kind = {GS_MODEL_ELECTRIC,
                                          "electric_guitar_string",
                                          &electric_table,
                                          8,
                                          2,
                                          electric_guitar_string_process,
                                          electric_set_parameter,
                                          electric_save_state,
                                          electric_load_state,
                                          electric_get_parameter,
                                          electric_guitar_string_setup};
    return guitar_string_create_record(text, kind);
}
