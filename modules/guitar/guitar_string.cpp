// guitar_string: a two-polarisation wave-guide string with a fret junction, body dips in the
// loop and four plectrum models. This unit holds its parameter table, its creator and the
// set-up that derives every coefficient from the parameters.
//   inputs: 1 palm mute, 2 left-hand mute, 3 pluck trigger, 4 hammer trigger, 5 fret pitch,
//           6 pitch bend, 7 velocity, 8 palm-mute corner modulation
//   outputs: 1 force at the bridge, 2 always 0, 3 and 4 the waves leaving and reaching the bridge
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/corner_below_half_rate.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_string_record.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Registration order of the table's parameters (the hidden ones go before and after).
static const t_gs_param_row guitar_string_rows[] = {
    {GS_VARIABLE_INHARMONICITY_ON, "variable_inharmonicity_on", GS_INT, 0.0f, 1.0f, 1.0f},
    {GS_BODY_ATTENUATION_DB, "body_attenuation_dB", GS_LINEAR, -2.0f, 0.0f, 0.0f},
    {GS_BODY_Q, "body_Q", GS_LINEAR, 3.0f, 34.0f, 10.0f},
    {GS_BODY_SIZE, "body_size", GS_INT, 0.0f, 4.0f, 2.0f},
    {GS_GAMMA_OFFSET, "Gamma_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_INHARMONICITY_OFFSET, "inharmonicity_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_MODE_COUPLING_OFFSET, "mode_coupling_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_HAM_AMPLITUDE_OFFSET, "ham_amplitude_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_NUT_FREQUENCY_OFFSET, "nut_frequency_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_PM_FREQUENCY_OFFSET, "pm_frequency_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_PLECTRUM_STIFFNESS_OFFSET, "plectrum_stiffness_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_VELOCITY_MOD_OFFSET, "velocity_mod_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_PLECTRUM_SOFT_HARD_OFFSET, "plectrum_soft_hard_offset", GS_LINEAR, -32.0f, 32.0f, 0.0f},
    {GS_PLECTRUM_POSITION_OFFSET, "plectrum_position_offset", GS_LINEAR, -127.0f, 127.0f, 0.0f},
    {GS_DELTA0_S1, "delta0_s1", GS_EXP, 0.05f, 32.0f, 0.05f},
    {GS_GAMMA_S1, "Gamma_s1", GS_EXP, 0.0001f, 0.05f, 0.004f},
    {GS_INHARMONICITY_S1, "inharmonicity_s1", GS_EXP, 0.01f, 0.25f, 0.01f},
    {GS_DELTA0_S2, "delta0_s2", GS_EXP, 0.05f, 32.0f, 0.05f},
    {GS_GAMMA_S2, "Gamma_s2", GS_EXP, 0.0001f, 0.05f, 0.004f},
    {GS_INHARMONICITY_S2, "inharmonicity_s2", GS_EXP, 0.01f, 0.25f, 0.01f},
    {GS_BALANCE_S1_S2, "balance_s1_s2", GS_LINEAR, 0.0f, 1.0f, 0.0f},
    {GS_SWITCHING_TIME, "switching_time", GS_EXP, 0.005f, 0.04f, 0.01f},
    {GS_MUTING_TIME, "muting_time", GS_EXP, 0.02f, 0.6f, 0.1f},
    {GS_Z_MUTE, "Z_mute", GS_EXP, 0.01f, 100.0f, 1.0f},
    {GS_PLECTRUM_PROTRUSION, "plectrum_protrusion", GS_EXP, 0.0005f, 0.01f, 0.001f},
    {GS_PLECTRUM_STIFFNESS, "plectrum_stiffness", GS_EXP, 0.5f, 500.0f, 1.0f},
    {GS_PLECTRUM_STIFFNESS_MOD, "plectrum_stiffness_mod", GS_LINEAR, 0.0f, 6.0f, 0.0f},
    {GS_PLECTRUM_SPEED, "plectrum_speed", GS_EXP, 0.1f, 2.0f, 0.4f},
    {GS_PLECTRUM_DAMPING, "plectrum_damping", GS_EXP, 0.02f, 8.0f, 0.1f},
    {GS_PLECTRUM_DAMPING_MOD, "plectrum_damping_mod", GS_LINEAR, 0.0f, 6.0f, 0.0f},
    {GS_PLECTRUM_TYPE, "plectrum_type", GS_INT, 0.0f, 3.0f, 0.0f},
    {GS_PLECTRUM_POSITION, "plectrum_position", GS_LINEAR, 0.05f, 0.3f, 0.23f},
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
    {GS_DRY_WET_BALANCE, "dry_wet_balance", GS_LINEAR, 1.1780972f, 0.7853982f, 0.7853982f},
};

// The shifted parameters in set-up order, each with its offset.
static const t_gs_shift guitar_string_shifts[] = {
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
    {GS_HAM_AMPLITUDE_MOD, GS_VELOCITY_MOD_OFFSET},
};

// The row and shift counts come from the array sizes, so a new entry needs no second edit here.
// guitar_string_ht3 copies these rows without two of its ids and uses the same shifts, so a change
// to either array reaches both strings.
const t_gs_table guitar_string_table = {
    guitar_string_rows, (int)(sizeof guitar_string_rows / sizeof guitar_string_rows[0]),
    guitar_string_shifts, (int)(sizeof guitar_string_shifts / sizeof guitar_string_shifts[0])};

// Reads the effective value of a parameter, while guitar_string_value is used for parameters that
// have no entry in the shifts. The set-up refreshes the effective values before any design
// function reads them.
static float guitar_string_e(t_guitar_string *x, int id)
{
    return *guitar_string_effective(x, id);
}

// Returns the coefficient for the one-pole low-pass a / ((1 + a) - z^-1), corrected so that its
// level at the comparison frequency comes close to that of the same filter running at 44.1 kHz. At
// fs = 44100 the target and the present magnitude practically coincide, so a comes back almost
// unchanged. The string loss and the plectrum softness both use it.
float guitar_string_loss_pole(float a, float fs)
{
    // Both magnitudes are taken at 10 kHz, or at a corner held below half the rate where 10 kHz
    // lies beyond it: compared past half the rate they would turn the pole outside the unit
    // circle and the string's loop would grow until it is no number.
    const float corner = corner_below_half_rate(10000.0f, fs);
    // c is a plain cosine at the actual rate, while reference is already doubled. The two formulas
    // below differ in their factor 2 for that reason.
    float c = cosf(62831.8f / fs), reference = 0.29104084f; // 2·cos(2π·10 kHz / 44.1 kHz)
    if (corner < 10000.0f)
    {
        // Both cosines have to move to the same corner, because target and magnitude are only
        // comparable when taken at one frequency.
        c = cosf(6.2831855f * corner / fs);
        reference = 2.0f * cosf(6.2831855f * corner / 44100.0f);
    }
    // Squared magnitude of v / ((1 + v) - z^-1) at the frequency whose cosine is c. It is 1 at 0
    // Hz, where c = 1.
    auto magnitude = [c](float v)
    { return v * v / ((1.0f + v) * (1.0f + v) + 1.0f - 2.0f * (1.0f + v) * c); };
    // The probe distance for the slope is 2·pi·10 Hz / fs, in the same unit as a: about 0.0014 at
    // 44.1 kHz.
    const float delta = 62.8318f / fs;
    // The constant is 1/44100, so b is the coefficient the same corner has at 44.1 kHz: a = 0.1 at
    // 88.2 kHz becomes b = 0.2.
    const float b = a * fs * 2.2675737e-5f;
    const float target = b * b / ((1.0f + b) * (1.0f + b) + 1.0f - reference * (1.0f + b));
    const float slope = magnitude(a + delta) - magnitude(a - delta);
    // A flat magnitude gives no direction for the correction and would divide by zero below, so a
    // is kept.
    if (slope == 0.0f)
        return a;
    // A single Newton step, shortened to 5/6. slope is the difference across 2·delta, so 2·delta /
    // slope is the inverse of the derivative. The result is an approximation, not a solved root.
    return a + 0.8333333f * 2.0f * delta * (target - magnitude(a)) / slope;
}

static float guitar_string_w0(const t_guitar_string *x)
{
    // Angular frequency of the fundamental per sample. The filters' phase delays are taken here,
    // so that the tap positions account for them at the pitch being played.
    return 6.283186f * x->f0 / x->sample_rate;
}

// Builds one first-order loss filter per polarisation and records its phase delay. It needs f0 to
// be set, and guitar_string_place_taps must run after it because the taps depend on loss_delay.
void guitar_string_design_loss(t_guitar_string *x)
{
    const float fs = x->sample_rate;
    // Half a period in whole samples: 200 for f0 = 110 Hz at 44.1 kHz.
    const float L = floorf(fs / (2.0f * x->f0));
    const int delta_id[2] = {GS_DELTA0_S1, GS_DELTA0_S2}, gamma_id[2] = {GS_GAMMA_S1, GS_GAMMA_S2};
    for (int p = 0; p < 2; ++p)
    {
        // Broadband loss over that half period. With L = 200 at 44.1 kHz, a delta0 of 0.05 gives G
        // = 0.99977 and a delta0 of 32 gives 0.865.
        const float G = expf(-guitar_string_value(x, delta_id[p]) * L / fs);
        const float xp = guitar_string_e(x, gamma_id[p]) * 62.8318f * 44100.0f / fs;
        // F turns xp back into hertz. The rate cancels out, leaving Gamma times 441000, so the
        // default 0.004 gives 1764 Hz at every rate.
        const float F = xp * 0.15915507f * fs;
        // The correction is 1 at 1000 Hz and grows with the squared distance from it, to about
        // 1.016 at 1764 Hz.
        const float u = (1.0f + 2.770083e-8f * (F - 1000.0f) * (F - 1000.0f)) * xp;
        const float a = guitar_string_loss_pole(u, fs);
        // Without G the filter passes 0 Hz at gain 1, since a / (1 + a) is also the denominator's
        // sum there. G is therefore the exact loss at 0 Hz, and a only shapes the higher
        // frequencies.
        const t_gs_first_order f{G * a / (1.0f + a), 0.0f, 1.0f, -1.0f / (1.0f + a)};
        gs_first_order_lanes(&x->loss, p, f);
        const float num[2] = {f.b0, f.b1}, den[2] = {f.a0, f.a1};
        x->loss_delay[p] = gs_phase_delay(num, 2, den, 2, guitar_string_w0(x));
    }
    x->loss_flag = 0;
}

// Designs the dispersion filter from the unrounded half period and overwrites dispersion_delay,
// which guitar_string_bank_dispersion writes too. In guitar_string_setup this one runs later, so
// its delays are the ones that remain when it is used.
void guitar_string_design_fixed_dispersion(t_guitar_string *x)
{
    const float s0 = x->sample_rate / (2.0f * x->f0);
    const int ids[2] = {GS_INHARMONICITY_S1, GS_INHARMONICITY_S2};
    for (int p = 0; p < 2; ++p)
    {
        t_gs_dispersion d;
        gs_dispersion_design(&d, guitar_string_e(x, ids[p]), s0, false);
        gs_dispersion_lanes(&x->fixed_dispersion, p, d);
        x->dispersion_delay[p] = gs_phase_delay(d.b, 5, d.a, 5, guitar_string_w0(x));
    }
    x->dispersion_flag = 0;
}

void guitar_string_design_dispersion(t_guitar_string *x)
{
    // With variable inharmonicity on, the fixed filter is left alone and dispersion_delay keeps
    // the values from the bank design.
    if (guitar_string_value(x, GS_VARIABLE_INHARMONICITY_ON) == 0.0f)
        guitar_string_design_fixed_dispersion(x);
    x->dispersion_flag = 0;
}

// Selects loss set 1 for the open string or set 0 for the fretted one and copies that set's delays
// to loss_delay. The sets must have been designed before, and the taps follow the new delays only
// once they are placed again.
void guitar_string_select_loss_set(t_guitar_string *x, bool open)
{
    x->open_string = open ? 1 : 0;
    for (int p = 0; p < 2; ++p)
        x->loss_delay[p] = x->loss3_delay[x->open_string][p];
}

void guitar_string_couple(t_guitar_string *x)
{
    // The parameter is in degrees. The default of 1 gives a cosine of 0.99985 and a sine of
    // 0.01745; their squares sum to 1 at every setting.
    const float angle = 0.01745328f * guitar_string_e(x, GS_MODE_COUPLING);
    x->coupling_cos = cosf(angle);
    x->coupling_sin = sinf(angle);
}

// Writes a peaking section as b0, b1, b2, a0, a1, a2, divided through so that a0 is 1. Its gain is
// 1 at 0 Hz and at half the rate, and A squared at w. inverse_A must be the reciprocal of A, or
// the centre gain is no longer A squared.
void guitar_string_peaking(double s[6], double w, double A, double inverse_A, double alpha)
{
    const double n = 1.0 / (1.0 + alpha * inverse_A);
    s[0] = (1.0 + alpha * A) * n;
    s[1] = -2.0 * cos(w) * n;
    s[2] = (1.0 - alpha * A) * n;
    s[3] = 1.0;
    s[4] = s[1];
    s[5] = (1.0 - alpha * inverse_A) * n;
}

void guitar_string_design_body(t_guitar_string *x)
{
    static const double sizes[5] = {0.8, 0.9, 1.0, 1.05, 1.1};
    const int size = (int)guitar_string_value(x, GS_BODY_SIZE);
    // A size outside the five entries falls back to factor 1, the same as index 2.
    const double c = size >= 0 && size <= 4 ? sizes[size] : 1.0;
    const double fs = x->sample_rate;
    // The centres are 97 Hz and 187 Hz at factor 1, held here as angular frequencies. Size 0
    // lowers them to 77.6 Hz and 149.6 Hz.
    const double w[2] = {609.4689917564392 * c / fs, 1174.9556851387024 * c / fs};
    // These hidden parameters get their values in guitar_string_create_record for
    // GS_MODEL_GUITAR_STRING only. Another model needs its own body design, as q is a divisor
    // below.
    const double amp[2] = {x->body_filter_amp_1.value, x->body_filter_amp_2.value};
    const double q[2] = {x->body_filter_q_1.value, x->body_filter_q_2.value};
    for (int k = 0; k < 2; ++k)
    {
        // The section's centre gain is A squared, so the square root makes it equal to amp: 0.8414
        // is a dip of 1.5 dB.
        const double A = sqrt(amp[k]);
        guitar_string_peaking(x->body[k], w[k], A, 1.0 / A, sin(w[k]) / (2.0 * q[k]));
    }
}

void guitar_string_design_nut(t_guitar_string *x)
{
    const float fs = x->sample_rate;
    // nut_frequency is a multiple of the fundamental. The cap keeps the tangent's argument below
    // pi/2: f0 = 110 Hz with a factor of 200 asks for 22 kHz and gets 17640 Hz at 44.1 kHz.
    const float f = fminf(x->f0 * guitar_string_e(x, GS_NUT_FREQUENCY), 0.4f * fs);
    x->nut = gs_bilinear_lowpass(tanf(3.14159f * f / fs));
}

void guitar_string_design_plectrum_filter(t_guitar_string *x)
{
    const float fs = x->sample_rate;
    const float q = guitar_string_e(x, GS_PLECTRUM_SOFT_HARD);
    // Same correction around 1000 Hz as in the string loss, here on a corner given directly in
    // hertz. At 5000 Hz the factor is about 1.44, at 18000 Hz about 9.
    const float u = (1.0f + 2.770083e-8f * (q - 1000.0f) * (q - 1000.0f)) * (q * 6.28318f / fs);
    const float a = guitar_string_loss_pole(u, fs);
    x->softness = t_gs_first_order{a / (1.0f + a), 0.0f, 1.0f, -1.0f / (1.0f + a)};
    // The filter's memory is cleared with every new design, so no value made with the old
    // coefficients carries over.
    x->softness_state = 0.0f;
}

// Second-order low-pass with gain 1 at 0 Hz. Using sin(w) itself as the damping term gives two
// equal real poles at c / (1 + s), so the filter does not ring. Its memory is cleared on each
// design.
void guitar_string_design_hammer(t_guitar_string *x)
{
    const float fs = x->sample_rate;
    const float w = 6.2831855f * fminf(guitar_string_value(x, GS_HAM_FREQUENCY), 0.4f * fs) / fs;
    const float s = sinf(w), c = cosf(w), o = 1.0f / (1.0f + s);
    x->hammer_b[0] = 0.5f * (1.0f - c) * o;
    x->hammer_b[1] = (1.0f - c) * o;
    x->hammer_b[2] = x->hammer_b[0];
    x->hammer_a[0] = 1.0f;
    x->hammer_a[1] = -2.0f * c * o;
    x->hammer_a[2] = (1.0f - s) * o;
    memset(x->hammer_state, 0, sizeof x->hammer_state);
}

// Places the plectrum's tap on each line at the fraction P of the half period, less half the
// filters' delays. It needs f0, write_at, read_at and both delay arrays to be current. Without
// filter delays, 200.45 samples and P = 0.23 give D = 46.
void guitar_string_place_taps(t_guitar_string *x)
{
    const float s0 = x->sample_rate / (2.0f * x->f0);
    const float P = guitar_string_e(x, GS_PLECTRUM_POSITION);
    // Tests the field, not the parameter, so the field must be set before this call.
    // guitar_string_ht3 sets it to 0 to take the fixed branch.
    const bool fixed = x->variable_inharmonicity == 0;
    for (int p = 0; p < 2; ++p)
    {
        const float span =
            s0 - (fixed ? 0.5f * x->dispersion_delay[p] : 0.0f) - 0.5f * x->loss_delay[p];
        int32_t D = parameter_math::truncToInt(floorf(span * P));
        // Short strings, and offsets that push P to zero or below, would otherwise put the tap on
        // or past the line's end.
        if (D < 3)
            D = 3;
        // The mask wraps a position that falls below zero or past the end back into the line.
        x->tap_a[p] = (x->write_at - D) & GS_LINE_MASK;
        x->tap_b[p] = (x->read_at + D) & GS_LINE_MASK;
    }
    x->tap_flag = 0;
}

// Puts one design into both banks, so they start with equal dispersion. It reads half_period,
// hence guitar_string_setup_open_string has to run first.
static void guitar_string_bank_dispersion(t_guitar_string *x, int p, int id)
{
    t_gs_dispersion d;
    gs_dispersion_design(&d, guitar_string_e(x, id), x->half_period, true);
    for (int bank = 0; bank < 2; ++bank)
        gs_dispersion_lanes(&x->banks[bank].dispersion, p, d);
    x->dispersion_delay[p] = gs_phase_delay(d.b, 5, d.a, 5, guitar_string_w0(x));
}

static void guitar_string_pair(float c, float *cm1, float *pc)
{
    *pc = c;
    *cm1 = c - 1.0f;
}

// Tunes the string to its open pitch and puts the lines, junctions, events and filter memories at
// rest. Both strings call it before their design functions, which rely on the f0 and line
// positions set here.
void guitar_string_setup_open_string(t_guitar_string *x)
{
    const float fs = x->sample_rate;
    memset(x->lines, 0, sizeof x->lines);

    // The offset is held to what the lines can play at this rate.
    const float s = gs_playable_semitones(x->semitone_offset.value, fs);
    // Offset 0 is 261.625 Hz and each 12 semitones double it; -20 gives 82.41 Hz.
    x->f0 = (float)(261.625 * pow(2.0, (double)(s * 0.083333336f)));
    x->half_period = fs / (2.0f * x->f0);
    x->z0 = 0.2f;
    // The half period splits into whole samples n and a fraction d. At 82.41 Hz and 44.1 kHz it is
    // 267.58, so n = 267 and the fractional taps take up the other 0.58.
    const int32_t n = (int32_t)floorf(x->half_period);
    const float d = x->half_period - (float)n;
    // This position and the junction's belong together: write_at lies n + 1 above write_a, and
    // write_b lies n above read_at. For n = 267 they are 285, 17, 267 and 0. Moving one alone
    // changes the string's length and so its pitch.
    x->write_at = n + 18;
    x->read_at = 0;
    for (int p = 0; p < 2; ++p)
    {
        t_gs_junction *j = &x->junction[0][p];
        int32_t offset_a = 0, offset_b = 0;
        float h[5];
        gs_fractional_split(d, &offset_a, &offset_b, h);
        gs_junction_lanes(x->banks[0].h, p, h);
        j->write_a = 17;
        j->write_b = n & GS_LINE_MASK;
        j->read_a = (17 + offset_a) & GS_LINE_MASK;
        j->read_b = (n + offset_b) & GS_LINE_MASK;
        // Both junctions start at the same positions, though the fractional coefficients were
        // written to bank 0 only.
        x->junction[1][p] = *j;
    }

    x->string_state = 0;
    x->pitch_changed = x->left_hand_event = 0;
    x->mute_mode = 1;
    // Counted in octaves and set two semitones below the open string: an offset of -20 gives
    // -1.833.
    x->last_fret_pitch = s / 12.0f - 0.16666667f;
    x->trigger_held = x->hammer_active = x->bend_active = x->palm_active = 0;
    x->bend_delay = 0.0f;
    x->last_palm_modulation = 0.0f;
    x->plectrum_free = 1;
    x->pluck_pending = 0;
    x->held[0] = x->held[1] = x->held[3] = 0.0f;
    x->held[2] = 0.5f; // velocity

    // Current values and targets start equal, so no glide is under way when the string starts.
    x->z_active = x->z_active_target = guitar_string_value(x, GS_Z_MUTE);
    x->z_incoming = x->z_incoming_target = x->z_active;
    // The constant is 7·pi, divided by the time in samples. A switching time of 0.01 s at 44.1 kHz
    // gives c = 0.0499, and c - 1 is stored beside it.
    guitar_string_pair(21.99115f / (fs * guitar_string_value(x, GS_SWITCHING_TIME)), &x->switch_cm1,
                       &x->switch_c);
    guitar_string_pair(21.99115f / (fs * guitar_string_value(x, GS_MUTING_TIME)), &x->mute_cm1,
                       &x->mute_c);
    // The same formula with a fixed time of 0.005 s, equal to pluck_delay_time below; the two
    // should be changed together.
    guitar_string_pair(4398.23f / fs, &x->pluck_cm1, &x->pluck_c);
    x->pluck_delay_time = 0.005f;

    // Every filter state starts from rest.
    memset(x->body_state, 0, sizeof x->body_state);
    memset(x->loss_state, 0, sizeof x->loss_state);
    memset(x->loss3_state, 0, sizeof x->loss3_state);
    memset(x->fixed_dispersion.s, 0, sizeof x->fixed_dispersion.s);
    for (int bank = 0; bank < 2; ++bank)
    {
        t_gs_junction_bank *b = &x->banks[bank];
        memset(b->dispersion.s, 0, sizeof b->dispersion.s);
        memset(b->history, 0, sizeof b->history);
        b->history_at = 0;
    }
    memset(x->output_lowpass_state, 0, sizeof x->output_lowpass_state);
    memset(x->nut_state, 0, sizeof x->nut_state);
    memset(x->palm_state, 0, sizeof x->palm_state);
    memset(x->palm_history, 0, sizeof x->palm_history);
    x->softness_state = 0.0f;
    // The argument is pi·20 / fs, which puts the corner at 20 Hz.
    x->output_lowpass = gs_bilinear_lowpass(tanf(62.831856f / fs));
}

// Brings the whole record to its starting state from the current parameters. It also serves as the
// module's reset handler, so it must work when run repeatedly on a used record.
void guitar_string_setup(t_module *m)
{
    t_guitar_string *x = (t_guitar_string *)m;
    // Comes first because the designs below read effective values, which would otherwise be stale.
    gs_update_all_effective(&x->parameters);
    x->variable_inharmonicity = guitar_string_value(x, GS_VARIABLE_INHARMONICITY_ON) != 0.0f;
    guitar_string_setup_open_string(x);
    // After the open-string set-up, which provides half_period, and before
    // guitar_string_design_dispersion, which may replace the delays written here.
    guitar_string_bank_dispersion(x, 0, GS_INHARMONICITY_S1);
    guitar_string_bank_dispersion(x, 1, GS_INHARMONICITY_S2);

    guitar_string_design_body(x);
    guitar_string_design_loss(x);
    guitar_string_design_dispersion(x);
    // Has to follow the loss and dispersion designs, since it subtracts their delays.
    guitar_string_place_taps(x);
    guitar_string_design_nut(x);
    guitar_string_design_hammer(x);
    guitar_string_couple(x);
    guitar_string_design_plectrum_filter(x);
    x->variable_inharmonicity = guitar_string_value(x, GS_VARIABLE_INHARMONICITY_ON) != 0.0f;
}

static void guitar_string_tick(t_module *) {}

int guitar_string_save_acoustic_state(t_module *m, std::ostream &out, const char *indent)
{
    // Saving and loading walk the same line list, so the text format stays matched as long as both
    // use it. guitar_string_ht3 installs these two functions as well.
    return gs_save_state(&((t_guitar_string *)m)->parameters, gs_acoustic_lines,
                         gs_acoustic_line_count, out, indent);
}

int guitar_string_load_acoustic_state(t_module *m, std::istream &in)
{
    t_guitar_string *x = (t_guitar_string *)m;
    return gs_load_state(m, &x->parameters, x->gains, gs_acoustic_lines, gs_acoustic_line_count,
                         gs_acoustic_reports, gs_acoustic_report_count, in);
}

int guitar_string_get_acoustic_parameter(t_module *m, int id, t_message *out)
{
    return gs_get_parameter(m, &((t_guitar_string *)m)->parameters, id, out, false, 0.0f);
}

static void guitar_string_set_sample_rate(t_module *m, int rate)
{
    // The designs divide by the rate, so zero and negative values are ignored. Only the number is
    // stored; the coefficients stay at the old rate until the set-up runs again.
    if (rate > 0)
        ((t_guitar_string *)m)->sample_rate = (float)rate;
}

static void guitar_string_destroy(t_module *m)
{
    t_guitar_string *x = (t_guitar_string *)m;
    gs_parameters_destroy(&x->parameters);
    // This list must match the construct_members call in guitar_string_create_record. The block
    // itself is not released here.
    destroy_members(&x->semitone_offset, &x->body_filter_amp_1, &x->body_filter_amp_2,
                    &x->body_filter_q_1, &x->body_filter_q_2, &x->body_on);
}

static void guitar_string_hidden(t_module *m, DirectParameter *p, int id, const char *name, float v)
{
    p->init(id, name, v);
    p->changed = true;
    module_add_parameter(m, p, 0);
}

// Shared creator: the kind supplies the table, handlers and set-up that tell the models apart.
// Unreadable text or failed allocation gives a null pointer. The kind must not be kept by
// reference, as guitar_string_ht3 passes a local one.
t_module *guitar_string_create_record(const char *text, const t_gs_record_kind &kind)
{
    float rate = 0.0f;
    int semitones = 0;
    char name[64];
    if (!gs_read_creation_text(text, &rate, &semitones, name))
        return nullptr;
    t_guitar_string *x = (t_guitar_string *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // calloc only zeroes the memory, so the parameter objects must be constructed before anything
    // initialises or registers them.
    gs_parameters_construct(&x->parameters);
    construct_members(&x->semitone_offset, &x->body_filter_amp_1, &x->body_filter_amp_2,
                      &x->body_filter_q_1, &x->body_filter_q_2, &x->body_on);
    x->sample_rate = rate;
    x->model = kind.model;
    t_module *m = &x->module;
    module_init(m, kind.inputs, kind.outputs);
    m->tick = guitar_string_tick;
    m->process = kind.process;
    m->set_parameter = kind.set_parameter;
    m->save_state = kind.save_state;
    m->load_state = kind.load_state;
    m->get_parameter = kind.get_parameter;
    m->set_sample_rate = guitar_string_set_sample_rate;
    m->reset = kind.setup;
    m->destroy = guitar_string_destroy;
    module_set_names(m, kind.type_name, name);

    // Only this model registers the body parameters, and they go in ahead of the table, which
    // fixes their place in the registration order.
    if (kind.model == GS_MODEL_GUITAR_STRING)
    {
        guitar_string_hidden(m, &x->body_filter_amp_1, GS_BODY_FILTER_AMP_1, "__body_filter_amp_1",
                             0.84139514f);
        guitar_string_hidden(m, &x->body_filter_amp_2, GS_BODY_FILTER_AMP_2, "__body_filter_amp_2",
                             0.7498942f);
        guitar_string_hidden(m, &x->body_filter_q_1, GS_BODY_FILTER_Q_1, "__body_filter_Q_1",
                             24.2f);
        guitar_string_hidden(m, &x->body_filter_q_2, GS_BODY_FILTER_Q_2, "__body_filter_Q_2",
                             18.1f);
        guitar_string_hidden(m, &x->body_on, GS_BODY_ON, "body_on", 1.0f);
    }
    gs_parameters_register(&x->parameters, kind.table, m, x->gains);
    x->semitone_offset.init(GS_SEMITONE_OFFSET, "semitone_offset", (float)semitones);
    x->semitone_offset.changed = true;
    module_add_parameter(m, &x->semitone_offset, 1);
    // Last, because the set-up needs the sample rate and every parameter's initial value. The
    // module is returned ready to run.
    kind.setup(m);
    return m;
}

t_module *create_guitar_string(const char *text)
{
    static const t_gs_record_kind kind = {GS_MODEL_GUITAR_STRING,
                                          "guitar_string",
                                          &guitar_string_table,
                                          8,
                                          4,
                                          guitar_string_process,
                                          guitar_string_set_parameter,
                                          guitar_string_save_acoustic_state,
                                          guitar_string_load_acoustic_state,
                                          guitar_string_get_acoustic_parameter,
                                          guitar_string_setup};
    return guitar_string_create_record(text, kind);
}
