// The brass model's reaction to parameter changes and state loads: the delay tables follow the
// sample rate, selectors write the per-note tables, and the bore, lip and note-filter designs
// are rerun for what a change affects. Also the breath-noise design and the buffer clearing.
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_parameters.h"
#include "modules/wave_guide/brass_record.h"
#include "platform/debug_trace.h"

#include <math.h>
#include <string.h>

// Routes each parameter change, by its id, to the fields, tables and designs that depend on it.
// brass_parameter_changed accepts loads and messages only, rescales the delays on a load, then
// tries the simple reactions; what they decline goes to the message reactions and from there to
// the model reactions. Table selectors share one writer, and changes that come by message also
// mark notes in `tuning_done`. The derived tables and filters are rebuilt after the values they
// read, and most order in this code serves that. The noise design and the buffer clearing at the
// end are separate entry points.
enum
{
    P_RESET_INSTRUMENT = 1,
    P_TUNE_INSTRUMENT = 2,
    P_TUBE_THETA_DEGREE = 3,
    P_TUBE_RADIUS = 4,
    P_TUBE_EXTREMITY = 5,
    P_RADIATION_LOSSES = 6,
    P_TUBE_LOSSES_GAIN = 7,
    P_OVERBLOW_NOTE = 8,
    P_TUBE_RADIUS_RAD = 10,
    P_REED_H = 11,
    P_REED_HEIGHT = 12,
    P_REED_FREQUENCY = 13,
    P_REED_FREQ = 14,
    P_REED_W = 15,
    P_REED_MU = 16,
    P_REED_MASS = 17,
    P_PSI = 18,
    P_REED_QUALITY_FACTOR = 19,
    P_REED_GAIN = 21,
    P_U_A = 24,
    P_REED_BAU = 25,
    P_REED_PHASE_LAG = 27,
    P_MODE = 29,
    P_HOLE_CLOSING_TIME = 30,
    P_INTEPOLATION_TIME = 31,
    P_ZETA = 32,
    P_AP = 36,
    P_DUMP_INSTRUMENT = 37,
    P_CHOC = 38,
    P_EMBOUCHURE_LENGTH = 39,
    P_EMBOUCHURE_RADIUS = 40,
    P_EMBOUCHURE_CONICITY = 41,
    P_CUP_RADIUS = 42,
    P_LOSS_EMBOUCHURE = 43,
    P_LOSS_EMBOUCHURE_RAD = 44,
    P_EMBOUCHURE_GAIN = 45,
    P_LOCALIZED_VARIABLES = 46,
    P_FREQUENCY_SHIFT = 49,
    P_REED_SLIDE_TIME = 51,
    P_IMPEDANCE = 52,
    P_STRONG_REED = 53,
    P_CORRESP_TABLE = 54,
    P_GAMMA_SELECTOR = 56,
    P_NOTE_SELECTOR = 57,
    P_COARSE = 59,
    P_PITCH_TRACKING = 60,
    P_PITCH_TRACKING_BP_Q = 61,
    P_PITCH_TRACKING_BP_WIDTH = 62,
    P_CORRECT_PITCH = 64,
    P_REED_WIDTH = 65,
    P_LENGTH_CORRECTION_PLUS = 66,
    P_LENGTH_CORRECTION_MINUS = 67,
    P_FULL_RANGE = 69,
    P_TRANSIENT_FILTER = 70,
    P_TR_FILTER_Q = 71,
    P_TUNING_SWITCH = 72,
    P_GAMMA_METER = 73,
    P_ATTACK1_TIME = 74,
    P_SUSTAIN_TIME = 75,
    P_ATTACK2_TIME = 76,
    P_RELEASE_TIME = 77,
    P_MOD_WHEEL = 79,
    P_BREATH = 83,
    P_GAMMA_MIN_SELECTOR = 93,
    P_GAMMA_MAX_SELECTOR = 94,
    P_GAMMA_REF = 129,
    P_TUNING_RESET = 134,
    P_SUSTAIN_TIME_AUTO = 137,
    P_RELEASE_TIME_AUTO = 138,
    P_LEGATO_INTEPOLATION_TIME = 141,
    P_BREATH_TUNE = 142
};

static void brass_report(t_brass *x, const Parameter &p)
{
    if (x->module.listener != nullptr)
        x->module.listener->writeInt(&x->module, p.getIndex(), p.getMidiValue());
}

static void brass_mark_all(t_brass *x)
{
    for (int32_t &done : x->tuning_done)
        done = 1;
}

// The delay tables at 44,100 Hz, with the length corrections, scaled to the current rate.
static void brass_rescale_delays(t_brass *x)
{
    const float fs = x->sample_rate;
    // The factor is 1/44100, so the ratio is 2 at a rate of 88,200.
    const double ratio = fs * 2.2675736961451248e-05;
    for (int j = 0; j < BRASS_NOTES; ++j)
    {
        x->tube_D_copy[j] = x->tube_D[j];
        x->length_correction_copy[j] = x->length_correction[j];
        // At the tables' own rate the integers are taken as they are, with no scaling or rounding.
        if (fs == 44100.0f)
        {
            x->tube_delay[j] = x->length_correction[j] + x->tube_D[j];
            x->reg_delay[j] = x->reg_D[j];
        }
        else
        {
            // Correction and delay are added before rounding, so only one rounding error enters:
            // at 88,200 Hz, a delay of 200 with a correction of 3 becomes 406. The result comes
            // from the unscaled tables, so running this again does not scale twice.
            x->tube_delay[j] =
                (int32_t)floor((double)(x->length_correction[j] + x->tube_D[j]) * ratio + 0.5);
            x->reg_delay[j] = (int32_t)floor(x->reg_D[j] * ratio + 0.5);
        }
    }
}

static void brass_delay_retarget(t_brass *x)
{
    x->delay_target = (double)x->tube_delay[x->current_note];
    x->glide_rate = 1.0 / x->glide_steps;
    // The glide starts from wherever the delay now stands, even in the middle of an earlier glide.
    // From 200 to 210 in 100 steps the increment is 0.1. `glide_steps` must not be 0.
    x->delay_increment = (x->delay_target - x->delay_current) * x->glide_rate;
}

static void brass_bore_recomputation(t_brass *x)
{
    x->delay_target = (double)x->tube_delay[x->current_note];
    x->glide_rate = 1.0 / x->glide_steps;
    brass_compute_impedance(x);
    // Reads the note's delay again after the impedance computation, so the increment follows what
    // the table holds at that point.
    brass_delay_retarget(x);
}

static void brass_reed_redesign(t_brass *x)
{
    // This must come before the design, which overwrites `reed.delay`: the glide lasts the old
    // delay plus the interpolation steps. With an old delay of 50 and 441 steps it takes 491, so a
    // move from 50 to 70 advances by 20/491 a step.
    x->reed_glide_steps = x->reed.delay + x->interpolation_steps;
    brass_design_lip_filter(x);
    x->reed_delay_target = (double)x->reed.delay;
    x->reed_delay_increment = (x->reed_delay_target - x->reed_delay_current) / x->reed_glide_steps;
}

static void brass_reed_retune(t_brass *x, double f)
{
    // A frequency outside the range, or NaN, leaves the present lip design and its fades
    // untouched. Callers still go on to recompute their tables.
    if (!(x->min_reed_frequency <= f && f <= x->nyquist))
        return;
    x->phase_fade = x->slide_fade = 0.0;
    // The old design has to be saved before the redesign replaces it. The two fades restart from 0
    // along with it.
    x->previous_reed = x->reed;
    x->reed_omega = BRASS_TWO_PI * f;
    brass_reed_redesign(x);
}

static void brass_selector_write(t_brass *x, const t_brass_float &s, float *table, intptr_t kind,
                                 bool mark = true)
{
    // With the coarse flag set, no selector reaches its table. The callers continue all the same,
    // and their recomputation then works from unchanged entries.
    if (x->coarse_flag != 0.0)
        return;
    const float v = s.getValue();
    const int n = x->current_note;
    // Normally only the current note changes: with note 60 selected, the other entries keep their
    // values unless the full-range flag is set.
    table[n] = v;
    // A loaded value fills the table but marks no note; only a message does. Callers can also
    // switch marking off for tables that should not affect the marks.
    if (mark && kind == PARAMETER_SET_BY_MESSAGE)
        x->tuning_done[n] = 1;
    if (x->full_range_flag != 0)
    {
        for (int j = 0; j < BRASS_NOTES; ++j)
            table[j] = v;
        if (mark && kind == PARAMETER_SET_BY_MESSAGE)
            brass_mark_all(x);
    }
}

// A switch takes +1 or -1 for its values 0 and 1 and leaves the field for any other value.
static void brass_sign(double &field, const Parameter &p, double for_zero)
{
    // `for_zero` fixes the polarity. With 1.0 the values 0 and 1 give +1 and -1, as for mode,
    // extremity and radiation; with -1.0, as for choc, they give -1 and +1.
    const float v = p.getValue();
    if (v == 0.0f)
        field = for_zero;
    else if (v == 1.0f)
        field = -for_zero;
}

static void brass_glide_to(t_brass *x, float value)
{
    t_brass_tuning_glide &g = x->tuning_glide[0];
    g.target = value;
    // `interpolation_rate` is one over the interpolation steps, so the increment covers the whole
    // remaining distance in that many steps.
    g.increment = (value - *g.driven) * x->interpolation_rate;
}

static void brass_length_correction(t_brass *x, int delta, intptr_t kind)
{
    const int n = x->current_note;
    x->length_correction[n] += delta;
    x->length_correction_copy[n] += delta;
    // The delay in use moves together with both correction tables, so no rescale is needed. The
    // running glide keeps its target until brass_delay_retarget reads this entry again.
    x->tube_delay[n] += delta;
    if (kind == PARAMETER_SET_BY_MESSAGE)
        x->tuning_done[n] = 1;
}

static void brass_tuning_switch(t_brass *x)
{
    const float v = x->tuning_switch.getValue();
    // Only 0 and 1 act; any other value leaves the mode and all the state below as they are.
    if (v == 0.0f)
    {
        x->tuning_mode = 0;
        x->tuning_state = BRASS_TUNING_IDLE;
        // Tuning overrides this flag, the coarse flag and the pitch correction flag. On the way
        // out each is read back from its own parameter, which still holds the user's choice.
        x->transient_flag = (int32_t)x->transient_filter.getValue();
        x->coarse_flag = x->coarse.getValue();
        x->tuning_target = BRASS_TARGET_FLOW;
        // Glide 0 is pointed back at the flow value with its target equal to the present value, so
        // the switch itself asks for no movement. The increment is carried over.
        x->tuning_glide[0] = {x->baU_pitch, &x->u_a_value, x->tuning_glide[0].increment,
                              x->u_a_value};
        x->tuning_glide[1].driven = &x->zeta_value;
        x->tuning_glide[1].target = x->zeta_value;
        // The bounds and the pointer belong together: all three now refer to zeta.
        x->tuned_low = x->zeta_bounds[0];
        x->tuned_high = x->zeta_bounds[1];
        x->tuned_ptr = &x->zeta_value;
        x->correct_pitch_flag = (int32_t)x->correct_pitch.getValue();
        x->envelope_state = BRASS_RELEASE;
        x->direction = -1;
        // With the envelope in release, gamma, its target and its level all drop to 0, so no level
        // remains from the tuning run.
        x->gamma = x->gamma_target = x->gamma_level = x->gamma_meter_value = 0.0;
    }
    else if (v == 1.0f)
    {
        x->tuning_mode = 1;
        // While tuning, pitch correction is forced on and the transient filter off. The cleared
        // coarse flag lets selector writes reach the per-note tables.
        x->correct_pitch_flag = 1;
        x->transient_flag = 0;
        x->coarse_flag = 0.0;
        x->envelope_state = BRASS_HOLD;
    }
}

static void brass_trace_trigger(const t_brass *x, int id)
{
    QEL_TRACE("brass_parameter_changed(): diagnostic %d of note %d, bore delay %d\n", id,
              x->current_note, x->tube_delay[x->current_note]);
}

// Reactions that copy a value into a field or recompute one time constant.
static bool brass_simple_reaction(t_brass *x, int id)
{
    // A true result means the change is fully handled and the caller stops. The default returns
    // false, which passes the id on to the later reactions.
    switch (id)
    {
        case P_GAMMA_METER:
            x->gamma_meter_value = x->gamma_meter.getValue();
            x->pitch_verdict = BRASS_UNDECIDED;
            return true;
        case P_INTEPOLATION_TIME:
            x->interpolation_steps = brass_time_length(x, x->intepolation_time.getValue());
            // The rate must follow its length, since it is the reciprocal of the new value. Glides
            // started earlier are not recomputed here; the new rate counts from the next one that
            // is set up.
            x->interpolation_rate = 1.0 / x->interpolation_steps;
            return true;
        case P_LEGATO_INTEPOLATION_TIME:
            x->legato_steps = brass_time_length(x, x->legato_intepolation_time.getValue());
            x->legato_rate = 1.0 / x->legato_steps;
            return true;
        case P_ATTACK1_TIME:
            x->attack_length = brass_time_length(x, x->attack1_time.getValue());
            x->attack_rate = 1.0 / x->attack_length;
            return true;
        case P_ATTACK2_TIME:
            x->attack2_length = brass_time_length(x, x->attack2_time.getValue());
            x->attack2_rate = 1.0 / x->attack2_length;
            return true;
        case P_RELEASE_TIME:
            x->release_length = brass_time_length(x, x->release_time.getValue());
            x->release_rate = 1.0 / x->release_length;
            return true;
        case P_RELEASE_TIME_AUTO:
            x->auto_release_length = brass_time_length(x, x->release_time_auto.getValue());
            x->auto_release_rate = 1.0 / x->auto_release_length;
            return true;
        case P_SUSTAIN_TIME_AUTO:
            x->sustain_length = brass_time_length(x, x->sustain_time_auto.getValue());
            return true;
        case P_SUSTAIN_TIME:
        {
            // 0 lies in the range: the factor stays finite and the peak is then capped by
            // the note's upper gamma limit.
            const float v = x->sustain_time.getValue();
            // A value of 0.5 gives 2, and the largest possible factor is 1,000,000. Negative
            // values and NaN fail the comparison and take the minimum too.
            x->sustain_rate = 1.0 / (v > 1e-6f ? v : 1e-6f);
            return true;
        }
        case P_HOLE_CLOSING_TIME:
            x->closing_step = brass_time_step(x, x->hole_closing_time.getValue());
            brass_delay_retarget(x);
            return true;
        case P_REED_SLIDE_TIME:
            x->reed_slide_step = brass_time_step(x, x->reed_slide_time.getValue());
            return true;
        case P_CHOC:
            brass_sign(x->choc_sign, x->choc, -1.0);
            return true;
        case P_BREATH:
            if (x->breath.getValue() == 0.0f)
                x->control_mode = BRASS_KEYBOARD_MODE;
            else if (x->breath.getValue() == 1.0f)
                x->control_mode = BRASS_BREATH_MODE;
            return true;
        case P_BREATH_TUNE:
            x->breath_tune_flag = (int32_t)x->breath_tune.getValue();
            return true;
        case P_MOD_WHEEL:
            x->wheel_mode = (int32_t)x->mod_wheel.getValue();
            // Changing the wheel mode in either direction starts again from the velocity level.
            x->wheel_state = BRASS_VELOCITY_LEVEL;
            return true;
        case P_COARSE:
            if (x->coarse.getValue() == 0.0f)
                x->coarse_flag = 0.0;
            else if (x->coarse.getValue() == 1.0f)
                x->coarse_flag = 1.0;
            return true;
        case P_FULL_RANGE:
            x->full_range_flag = (int32_t)x->full_range.getValue();
            return true;
        case P_TRANSIENT_FILTER:
            x->transient_flag = (int32_t)x->transient_filter.getValue();
            return true;
        case P_ZETA:
            // When the tuning glide drives zeta, a new value has to go through it, or the glide
            // would move away from it again. Otherwise zeta changes at once. The flow parameter
            // below follows the same rule with its own target.
            if (x->tuning_target == BRASS_TARGET_ZETA)
                brass_glide_to(x, x->zeta.getValue());
            else
                x->zeta_value = x->zeta.getValue();
            return true;
        case P_U_A:
            if (x->tuning_target == BRASS_TARGET_FLOW)
                brass_glide_to(x, x->U_a.getValue());
            else
                x->u_a_value = x->U_a.getValue();
            return true;
        case P_REED_BAU:
        {
            int r = (int)x->vel_ref.getValue();
            // The reference velocity is used as an index, so it is held between 0 and BRASS_NOTES
            // - 1. Fractions are cut off before that: 64.9 reads column 64 of each note.
            r = r < 0 ? 0 : (r > BRASS_NOTES - 1 ? BRASS_NOTES - 1 : r);
            for (int j = 0; j < BRASS_NOTES; ++j)
                x->baU_pitch[j] = (float)x->reed_baU[j].velocity[r];
            return true;
        }
        case P_CORRECT_PITCH:
            x->correct_pitch_flag = x->correct_pitch.getValue() != 0.0f ? 1 : 0;
            if (x->tuning_mode != 0)
            {
                // Correction cannot be switched off during tuning. The parameter goes back to 0
                // and the listener is told, so leaving tuning, which reads this parameter again,
                // finds correction off.
                x->correct_pitch_flag = 1;
                x->correct_pitch.updateValue(0.0f);
                brass_report(x, x->correct_pitch);
            }
            return true;
        case P_TUNING_SWITCH:
            brass_tuning_switch(x);
            return true;
        case P_TR_FILTER_Q:
            brass_build_note_low_passes(x);
            return true;
        case P_PITCH_TRACKING_BP_Q:
        case P_PITCH_TRACKING_BP_WIDTH:
            brass_build_note_band_passes(x);
            return true;
        default:
            return false;
    }
}

// Reactions that redesign the bore or recompute the lip tables.
static void brass_model_reaction(t_brass *x, int id, intptr_t kind)
{
    const bool message = kind == PARAMETER_SET_BY_MESSAGE;
    const int n = x->current_note;
    switch (id)
    {
        case P_TUBE_RADIUS:
            // Only notes 20 to 95 get a new impedance here; the resonances of the others stay as
            // they are.
            for (int j = 20; j <= 95; ++j)
                brass_compute_note_impedance(x, x->note_resonance[j], j);
            // Zeta and stiffness both divide by powers of the radius, so both are rebuilt. The
            // Bernoulli coefficient has no radius in it and is left alone.
            brass_compute_note_zeta(x);
            brass_compute_note_stiffness(x);
            if (message)
                brass_mark_all(x);
            brass_report(x, x->zeta);
            break;
        case P_TUBE_THETA_DEGREE:
        case P_TUBE_EXTREMITY:
        case P_EMBOUCHURE_LENGTH:
        case P_EMBOUCHURE_RADIUS:
        case P_CUP_RADIUS:
        case P_EMBOUCHURE_CONICITY:
            // The ids share one recomputation, but three of them first refresh a derived field:
            // two angles go from degrees to radians and the extremity becomes a sign. This has to
            // happen before the bore is recomputed.
            if (id == P_TUBE_THETA_DEGREE)
                x->tube_theta = x->tube_theta_degree.getValue() * BRASS_DEG_TO_RAD;
            else if (id == P_TUBE_EXTREMITY)
                brass_sign(x->extremity_sign, x->tube_extremity, 1.0);
            else if (id == P_EMBOUCHURE_CONICITY)
                x->embouchure_theta = x->embouchure_conicity.getValue() * BRASS_DEG_TO_RAD;
            brass_bore_recomputation(x);
            if (message)
                brass_mark_all(x);
            break;
        case P_OVERBLOW_NOTE:
            brass_bore_recomputation(x);
            // Marks the current note and those above it, so with note 60 selected the notes below
            // 60 keep their marks.
            if (message)
                for (int j = n; j < BRASS_NOTES; ++j)
                    x->tuning_done[j] = 1;
            break;
        case P_RADIATION_LOSSES:
            brass_sign(x->radiation_sign, x->radiation_losses, 1.0);
            brass_bore_recomputation(x);
            break;
        case P_LOCALIZED_VARIABLES:
            x->localized_flag = (int32_t)x->localized_variables.getValue();
            brass_bore_recomputation(x);
            break;
        case P_TUBE_RADIUS_RAD:
        case P_TUBE_LOSSES_GAIN:
        case P_LOSS_EMBOUCHURE:
        case P_LOSS_EMBOUCHURE_RAD:
        case P_EMBOUCHURE_GAIN:
            brass_bore_recomputation(x);
            break;
        case P_MODE:
            // The sign is set first because the lip design chooses between its two forms by it. In
            // the +1 form the lip delay is fixed at 3 samples, so the redesign also sets up a
            // glide to the new delay.
            brass_sign(x->mode_sign, x->mode, 1.0);
            brass_reed_redesign(x);
            break;
        case P_AP:
            for (int j = 20; j <= 95; ++j)
                brass_compute_note_impedance(x, x->note_resonance[j], j);
            break;
        case P_REED_H:
            brass_selector_write(x, x->reed_H, x->reed_height, kind);
            // Lip height appears in all three formulas, so this is the one selector here that
            // rebuilds every derived table. The table write has to come first.
            brass_compute_note_zeta(x);
            brass_compute_note_stiffness(x);
            brass_compute_note_bernoulli(x);
            brass_report(x, x->zeta);
            break;
        case P_REED_FREQUENCY:
            brass_selector_write(x, x->reed_frequency, x->reed_freq, kind);
            // The retune uses the parameter's own value, so the sounding lip follows it even when
            // the coarse flag keeps the table unchanged.
            brass_reed_retune(x, x->reed_frequency.getValue());
            brass_compute_note_zeta(x);
            brass_compute_note_bernoulli(x);
            brass_report(x, x->zeta);
            break;
        case P_REED_W:
            brass_selector_write(x, x->reed_W, x->reed_width, kind);
            // Width enters zeta and stiffness but not the Bernoulli coefficient.
            brass_compute_note_zeta(x);
            brass_compute_note_stiffness(x);
            brass_report(x, x->zeta);
            break;
        case P_REED_MU:
            brass_selector_write(x, x->reed_mu, x->reed_mass, kind);
            // Mass enters zeta and the Bernoulli coefficient but not stiffness.
            brass_compute_note_zeta(x);
            brass_compute_note_bernoulli(x);
            brass_report(x, x->zeta);
            break;
        case P_REED_QUALITY_FACTOR:
            brass_selector_write(x, x->reed_quality_factor, x->reed_Q, kind);
            brass_design_lip_filter(x);
            break;
        case P_REED_PHASE_LAG:
            brass_selector_write(x, x->reed_phase_lag, x->reed_deph, kind);
            x->phase_fade = 0.0;
            // The phase lag affects nothing but the phase delay in either lip design, so that is
            // the only field of the old design saved here. It must be copied before the design
            // replaces it.
            x->previous_reed.phase_delay = x->reed.phase_delay;
            brass_design_lip_filter(x);
            break;
        case P_REED_GAIN:
            brass_design_lip_filter(x);
            if (message)
                brass_mark_all(x);
            break;
        case P_PSI:
            // Psi scales the Bernoulli coefficient and the stiffness; zeta does not contain it.
            brass_compute_note_bernoulli(x);
            brass_compute_note_stiffness(x);
            if (message)
                brass_mark_all(x);
            break;
        case P_REED_FREQ:
        case P_REED_MASS:
        case P_REED_HEIGHT:
        case P_REED_WIDTH:
            // These ids stand for whole tables, and zeta depends on all four. A width change skips
            // the Bernoulli table, frequency and mass changes skip the stiffness, and a height
            // change rebuilds everything.
            brass_compute_note_zeta(x);
            if (id != P_REED_WIDTH)
                brass_compute_note_bernoulli(x);
            if (id != P_REED_FREQ && id != P_REED_MASS)
                brass_compute_note_stiffness(x);
            break;
        default:
            break;
    }
}

// Reactions of the selectors read only from messages, the triggers and the reed tuning.
static void brass_message_reaction(t_brass *x, int id, intptr_t kind)
{
    const bool message = kind == PARAMETER_SET_BY_MESSAGE;
    const int n = x->current_note;
    switch (id)
    {
        case P_RESET_INSTRUMENT:
            // Requiring a message means that loading a state with this trigger at 1 does not
            // overwrite the loaded instrument with factory values.
            if (message && x->reset_instrument.getMidiValue() == 1)
            {
                brass_reset_instrument(x);
                brass_mark_all(x);
            }
            break;
        case P_TUNING_RESET:
            if (message && x->tuning_reset.getMidiValue() == 1)
                brass_mark_all(x);
            break;
        case P_TUNE_INSTRUMENT:
            if (x->tune_instrument.getMidiValue() == 1)
            {
                // The lip filter and the impedance are brought up to date first, so tuning starts
                // from the present parameters. The strong-reed flag then decides which tuner runs.
                brass_design_lip_filter(x);
                brass_compute_impedance(x);
                if (x->strong_reed_flag != 0)
                    brass_tune_valves(x);
                else
                    brass_tune_instrument(x);
            }
            break;
        case P_DUMP_INSTRUMENT:
        case P_IMPEDANCE:
        case P_CORRESP_TABLE:
        case P_PITCH_TRACKING:
            // One lookup by id serves all four diagnostic triggers; a value other than 1 does
            // nothing.
            if (module_find_parameter(&x->module, id)->parameter->getMidiValue() == 1)
                brass_trace_trigger(x, id);
            break;
        case P_LENGTH_CORRECTION_MINUS:
            // Only the value 1 counts as a press, so a trigger going back to 0 does not correct
            // the length a second time.
            if (x->length_correction_minus.getMidiValue() == 1)
                brass_length_correction(x, -1, kind);
            break;
        case P_LENGTH_CORRECTION_PLUS:
            if (x->length_correction_plus.getMidiValue() == 1)
                brass_length_correction(x, 1, kind);
            break;
        case P_FREQUENCY_SHIFT:
        {
            // The shift acts only for a message and only in strong-reed mode, where lip
            // frequencies are derived from the note frequencies.
            if (!message || x->strong_reed_flag == 0)
                break;
            const float v = x->frequency_shift.getValue();
            // Stored before the loop below, which reads the shift table for every note, this one
            // included.
            x->freq_shift[n] = v;
            double f;
            if (x->coarse_flag == 0.0)
            {
                // A note frequency of 440 with a shift of 5 gives a lip frequency of 435. All
                // notes are derived again from the unshifted values, so repeated changes do not
                // add up.
                for (int j = 0; j < BRASS_NOTES; ++j)
                    x->reed_freq[j] = (float)(x->note_frequency[j] - x->freq_shift[j]);
                f = x->reed_freq[n];
            }
            else
            {
                f = x->reed_frequency.getValue();
                x->reed_frequency.updateValue((float)(f - v));
            }
            brass_reed_retune(x, f);
            brass_compute_note_zeta(x);
            brass_mark_all(x);
            break;
        }
        case P_GAMMA_REF:
            brass_selector_write(x, x->gamma_ref, x->gamma_ref_tuning, kind);
            break;
        case P_GAMMA_SELECTOR:
            if (message)
                brass_selector_write(x, x->gamma_selector, x->gamma_coef, kind, false);
            break;
        case P_GAMMA_MIN_SELECTOR:
            if (message)
                brass_selector_write(x, x->gamma_min_selector, x->gamma_min, kind);
            break;
        case P_GAMMA_MAX_SELECTOR:
            if (message)
                brass_selector_write(x, x->gamma_max_selector, x->gamma_max, kind);
            break;
        case P_NOTE_SELECTOR:
            if (message)
            {
                // The selected value is cut to a whole note number and stored for the current note
                // only, yet every note is marked.
                x->note_corresp_table[n] = (int32_t)x->note_selector.getValue();
                brass_mark_all(x);
            }
            break;
        case P_STRONG_REED:
            // Any value other than 0 turns the mode on and replaces the whole lip frequency table.
            // Turning it off does not bring the earlier table back.
            if (x->strong_reed.getValue() == 0.0f)
                x->strong_reed_flag = 0;
            else
            {
                x->strong_reed_flag = 1;
                for (int j = 0; j < BRASS_NOTES; ++j)
                    x->reed_freq[j] = (float)(x->note_frequency[j] - x->freq_shift[j]);
            }
            if (message)
                brass_mark_all(x);
            break;
        default:
            brass_model_reaction(x, id, kind);
            break;
    }
}

void brass_parameter_changed(t_module *m, int id, intptr_t kind)
{
    // The cast relies on `module` being the first member of t_brass, so that both share one
    // address.
    t_brass *x = (t_brass *)m;
    if (kind != PARAMETER_LOADED && kind != PARAMETER_SET_BY_MESSAGE)
        return;
    // This runs for every loaded parameter and ahead of its reaction, because reactions that
    // retarget the bore glide read the scaled delays.
    if (kind == PARAMETER_LOADED)
        brass_rescale_delays(x);
    if (!brass_simple_reaction(x, id))
        brass_message_reaction(x, id, kind);
}

void brass_noise_terms(const t_brass *x, t_brass_noise_terms *terms)
{
    const double h = x->reed_H.getValue();
    terms->height = h;
    terms->mass = x->reed_mu.getValue();
    terms->omega = x->reed_omega;
    terms->gain = x->noise_gain.getValue();
    // The colour term is inversely proportional to the lip height: half the height doubles it. The
    // height must not be 0.
    terms->color = 6.2831853080000002 * x->period * x->noise_color.getValue() / h;
    terms->flow = terms->level = terms->k = 0.0;
    terms->known = false;
}

void brass_design_noise_filter(t_brass *x, double k)
{
    x->noise_k = k;
    // This equals (k + 1)^2 + 3, so it is at least 3 for a finite k and the divisions below are
    // defined. With k at 2 it is 12, and the other four terms are 1/12, 0, 1/3 and 1/3.
    const double d = k * k + 2.0 * k + 4.0;
    // The first entry is the undivided denominator; the rest are already normalised by it.
    x->noise_filter[0] = d;
    x->noise_filter[1] = 1.0 / d;
    x->noise_filter[2] = (2.0 * k * k - 8.0) / d;
    x->noise_filter[3] = (k * k + 4.0 - 2.0 * k) / d;
    x->noise_filter[4] = 2.0 * k / d;
}

void brass_update_lip_filter(t_brass *x, double flow)
{
    t_brass_noise_terms terms;
    brass_noise_terms(x, &terms);
    brass_noise_step(x, terms, flow);
}

void brass_clear_lines(t_brass *x)
{
    zeroed_block_clear(&x->line_memory);
    // The recorded peak describes what was in the lines, so it is dropped with their content.
    x->line_peak = 0.0;
}

void brass_clear_buffers(t_brass *x)
{
    brass_clear_lines(x);
    // The lip delay jumps straight to its designed length. With the lines empty there is no signal
    // for the jump to disturb.
    x->reed_delay_current = x->reed_delay_target = (double)x->reed.delay;
    x->reed_delay_increment = 0.0;
    // A retune sets the phase and slide fades to 0 when it saves the old lip design; 1 leaves no
    // such change pending.
    x->note_fade = x->phase_fade = x->slide_fade = 1.0;
    // The filter's past inputs and outputs are cleared together, since either pair left alone
    // would feed old signal into the next note.
    x->transient_x1 = x->transient_x2 = x->transient_y1 = x->transient_y2 = 0.0;
    x->gamma = x->gamma_meter_value = 0.0;
    x->radiation_prev = x->output_prev = 0.0;
    x->ak_prev = x->flow_correction = x->offset_flow_1 = x->offset_flow_2 = 0.0;
    x->lip_stiffness_k = x->lip_bernoulli_x = t_brass_ramp{0.0, 0.0, 0.0};
    x->peak = x->crossing_fraction = x->crossing_slope = 0.0;
    x->previous_value = x->previous_error = 0.0;
    x->crossing_count = 0;
    // Unlike the lip delay, the bore delay is not moved to its target: it keeps its current value
    // and glides to the current note from there.
    brass_delay_retarget(x);
}
