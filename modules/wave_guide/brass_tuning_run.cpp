// The brass model's pitch measurement and correction, and the tuning run that calibrates a
// note's flow offset, its usable range of blowing pressure and its zeta for every velocity.
#include "modular/QelGuiQueueWriter.h"
#include "modules/wave_guide/brass_record.h"

#include <math.h>

// Tunes one note by a secant search on its pitch error while a state machine sweeps the blowing
// pressure gamma. After brass_start_tuning_run has set up the shared t_brass record,
// brass_tuning_frame_step advances the state and ramps gamma, brass_pitch_correction_frame times
// the settling, and brass_pitch_crossing measures the period and leaves a verdict. The states wait
// for that verdict before stepping the pressure. tuned_ptr selects the value being corrected:
// u_a_value first, zeta_value once the flow is in tune.
#define BRASS_STEP_127 0.007874015748031496

static int brass_clamp_row(int i)
{
    return i < 0 ? 0 : (i > BRASS_NOTES - 1 ? BRASS_NOTES - 1 : i);
}

// Needs tuned_ptr to be set. The first call after a restart moves the value by a fixed step, which
// gives the two points that later secant steps need.
static void brass_correct(t_brass *x)
{
    double &v = *x->tuned_ptr;
    const double e = x->frequency_error;
    if (x->first_step != 0)
    {
        x->first_step = 0;
        x->previous_value = v;
        // direction is 1 for the flow and -1 for zeta, so a note that is too high lowers the flow
        // but raises zeta.
        const double s = x->tuning_param_first_step.getValue() * x->direction;
        v = x->pitch_ratio > 1.0 ? v - s : v + s;
        x->previous_error = e;
        return;
    }
    if (e == x->previous_error) // no slope to follow: the next correction starts afresh
    {
        x->first_step = 1;
        return;
    }
    const double before = x->previous_value;
    x->previous_value = v;
    // Secant step to where the line through the last two points has zero error. With 0.2 giving
    // error 4 and 0.3 giving error 2, the next value is 0.3 + (-0.1) * 2 / (2 - 4) = 0.4.
    v = v + (before - v) * e / (e - x->previous_error);
    x->previous_error = e;
    if (v > x->tuned_high)
    {
        // A value stopped at a bound did not land where the slope pointed, so the search restarts
        // with a fixed step.
        v = x->tuned_high;
        x->first_step = 1;
    }
    else if (v < x->tuned_low)
    {
        v = x->tuned_low;
        x->first_step = 1;
    }
}

void brass_pitch_correction_frame(t_brass *x, double t)
{
    // Settling is counted only while the pressure holds; a ramp neither advances nor clears the
    // count.
    if (x->envelope_state == BRASS_HOLD && x->transient_done == 0)
    {
        x->transient_count += 1;
        if (x->transient_count > x->transient_length)
        {
            x->transient_count = 0;
            x->transient_done = 1;
            // The slope remembered from the previous pressure does not apply at this one.
            x->first_step = 1;
            x->crossing_count = 0;
        }
    }
    if (fabs(t) > x->peak)
        x->peak = fabs(t);
}

// Takes the samples on either side of a zero crossing, t being the newer; they must differ, since
// their difference is a divisor.
void brass_pitch_crossing(t_brass *x, double t, double t1)
{
    x->crossing_slope = t - t1;
    // The peak since the previous crossing tells a sounding note from residue around zero. The
    // state machine reads crossing_valid as whether the note still speaks.
    x->crossing_valid = x->peak > x->peak_threshold;
    if (x->crossing_valid == 0)
        x->pitch_verdict = BRASS_UNDECIDED;
    x->crossing_count += 1;
    x->peak = 0.0;
    if (x->crossing_count > (int)x->pitchtrack_wait.getValue())
    {
        // The flag stays up until a crossing finds the transient over, so an evaluation that falls
        // due during settling is made at the first crossing after it.
        x->evaluate = 1;
        x->crossing_count = 0;
    }
    // Fraction of a frame since the actual crossing, by linear interpolation: t1 = -1 and t = 3
    // give 0.75. With 100 frames on the timer and an earlier fraction of 0.25, the period is 100 +
    // 0.25 - 0.75 = 99.5 frames.
    const double phi = t / (t - t1);
    x->measured_period = (x->crossing_timer + x->crossing_fraction - phi) * x->period;
    x->crossing_fraction = phi;
    x->crossing_timer = 0;
    const double nominal = x->note_period[x->current_note];
    x->pitch_ratio = nominal / x->measured_period;
    x->frequency_error = 1.0 / x->measured_period - 1.0 / nominal;
    if (x->transient_done == 0 || x->evaluate == 0)
        return;
    const double r = x->pitch_ratio;
    x->evaluate = 0;
    // A ratio above 1 means the note sounds too high. Near misses are corrected and stay
    // undecided; ratios beyond 1.5 or 0.7 are reported without correction. Those between the
    // bands, such as 1.2, leave the verdict unchanged.
    if ((1.0005 < r && r < 1.05946) || (0.943874 < r && r < 0.9995))
    {
        x->pitch_verdict = BRASS_UNDECIDED;
        brass_correct(x);
    }
    else if (0.9995 < r && r < 1.0005)
        x->pitch_verdict = BRASS_IN_TUNE;
    else if (r > 1.5)
        x->pitch_verdict = BRASS_TOO_HIGH;
    else if (r < 0.7)
        x->pitch_verdict = BRASS_TOO_LOW;
}

void brass_start_tuning_run(t_brass *x)
{
    const int o = x->current_note;
    x->tuning_state = BRASS_FIND_FLOW;
    x->tuning_target = BRASS_TARGET_ZETA;
    x->tuned_low = x->flow_bounds[0];
    x->tuned_high = x->flow_bounds[1];
    x->row_ptr = &x->reed_baU[o];
    x->tuned_ptr = &x->u_a_value;
    x->zeta_value = x->zeta_note[o];
    x->tuning_glide[0] = {x->zeta_note, &x->zeta_value, 0.0, (double)x->zeta_note[o]};
    x->u_a_value = 0.0;
    x->direction = 1;
    x->stable_time = 0.0;
    x->stable = 0;
    x->crossing_valid = 0;
    x->run_frames = 0;
    x->gamma_target = x->gamma_ref_tuning[o];
    x->envelope_state = BRASS_ATTACK;
    x->gamma_step = (x->gamma_target - x->gamma) * x->attack_rate;
    brass_clear_buffers(x);
}

static void brass_restart_transient(t_brass *x)
{
    x->pitch_verdict = BRASS_UNDECIDED;
    x->transient_count = 0;
    x->transient_done = 0;
}

// Also used to lower the pressure: the step takes the sign of the distance, and the ramp lasts
// about 1 / rate frames whatever that distance is.
static void brass_aim_gamma(t_brass *x, double target, double rate)
{
    x->gamma_target = target;
    x->envelope_state = BRASS_ATTACK;
    x->gamma_step = (target - x->gamma) * rate;
}

// Clears the note's tuning_done entry, so the index that brass_store_range put there is lost.
static void brass_end_run(t_brass *x, double rate)
{
    x->gamma_target = 0.0;
    x->envelope_state = BRASS_RELEASE;
    x->tuning_state = BRASS_TUNING_IDLE;
    x->gamma_step = -rate * x->gamma;
    x->tuning_done[x->current_note] = 0;
    x->tuning_done_led.updateValue(0.0f);
    if (x->module.listener != nullptr)
        x->module.listener->writeInt(&x->module, x->tuning_done_led.getIndex(),
                                     x->tuning_done_led.getMidiValue());
}

// Too high and too low count as decided, so a pressure whose pitch is out of reach does not stall
// the sweep.
static bool brass_decided(const t_brass *x)
{
    const int v = x->pitch_verdict;
    return v == BRASS_IN_TUNE || v == BRASS_TOO_HIGH || v == BRASS_TOO_LOW;
}

// Counts a second of steady oscillation; true once it has lasted.
static bool brass_steady(t_brass *x)
{
    // Frames without a valid crossing pause the count but do not reset it.
    if (x->crossing_valid != 0)
        x->stable_time += x->period;
    if (x->stable_time <= 1.0)
        return false;
    x->stable = 1;
    x->stable_time = 0.0;
    return true;
}

// The lowest pressure that still sounds ends the probe: the note's range and its reference
// entries are stored.
static void brass_store_range(t_brass *x, double gmax)
{
    const int o = x->current_note;
    // The minimum is set slightly below the pressure reached: gamma 0.4 with gmax 0.9 gives 0.4 -
    // 0.5 * 0.016 = 0.392.
    const double gmin = x->gamma - (gmax - x->gamma) * 0.016;
    x->gamma_min[o] = (float)gmin;
    const double span = gmax - gmin;
    // Velocity index at which the reference pressure falls in the new range. For gmin 0.392, gmax
    // 0.9 and a reference of 0.65 it is trunc(0.258 * 127 / 0.508) = 64.
    const int k = brass_clamp_row(
        span != 0.0 ? (int)trunc((x->gamma_ref_tuning[o] - gmin) * 127.0 / span) : 0);
    x->tuning_done[o] = k;
    x->reed_baU[o].velocity[k] = x->baU_pitch[o];
    x->zeta_tuning[o].velocity[k] = x->zeta_note[o];
    // Comes after the reference entry, so for k of 0 or 1 the zeta found at the lowest pressure
    // wins.
    x->zeta_tuning[o].velocity[0] = x->zeta_tuning[o].velocity[1] = x->zeta_value;
    x->envelope_state = BRASS_RELEASE;
    x->tuning_state = BRASS_SETTLE;
    x->gamma_target = 0.0;
    x->gamma_step = -x->release_rate * x->gamma;
    x->transient_done = 0;
    x->stable_time = 0.0;
}

// Stores the tuned value for velocity b and steps to the next lower one; b goes to -1 when the row
// is finished, which the caller clamps to 0.
static void brass_descend(t_brass *x, int &b, double gmin, double span, double rate)
{
    const int o = x->current_note;
    double *row = x->row_ptr->velocity;
    const int d = b - 1;
    if (brass_decided(x))
    {
        double v = *x->tuned_ptr;
        // Zero, negative and NaN values all fail this test and are replaced by the entry above.
        if (!(v > 0.0))
            v = row[brass_clamp_row(b + 1)];
        row[brass_clamp_row(b)] = v;
        brass_restart_transient(x);
        brass_aim_gamma(x, span * BRASS_STEP_127 * d + gmin, x->slow_tune_rate);
        b = d;
        if (d < 0)
        {
            const bool zeta_run = x->tuning_target == BRASS_TARGET_ZETA;
            // Overrides the aim just set, which for d = -1 lies below the note's range.
            x->gamma_target = 0.0;
            x->envelope_state = BRASS_RELEASE;
            x->tuning_state = BRASS_TUNING_IDLE;
            x->gamma_step = -rate * x->gamma;
            if (zeta_run)
                brass_end_run(x, rate);
        }
    }
    else if (x->crossing_valid == 0 && b > 7)
    {
        // Silence this far up sends the run back to the reference velocity and its stored zeta, to
        // probe the range again.
        x->tuning_state = BRASS_FIND_FLOW;
        b = brass_clamp_row(x->tuning_done[o]);
        brass_aim_gamma(x, b * span * BRASS_STEP_127 + gmin, rate);
        x->zeta_value = x->zeta_tuning[o].velocity[b];
        brass_restart_transient(x);
    }
    else if (x->crossing_valid == 0)
    {
        // Near the bottom, silence is accepted: if velocity 5 does not speak, entries 5 to 0 take
        // the value of entry 6.
        const double fill = row[brass_clamp_row(b + 1)];
        for (int j = brass_clamp_row(b); j >= 0; --j)
            row[j] = fill;
        if (x->tuning_target == BRASS_TARGET_FLOW)
            brass_end_run(x, x->release_rate);
        else if (x->tuning_target == BRASS_TARGET_ZETA)
            brass_end_run(x, rate);
        b = -1;
    }
}

// Works on a local copy of the velocity index, which the states change and the last line writes
// back clamped.
void brass_tuning_frame_step(t_brass *x)
{
    const int o = x->current_note;
    const double gmin = x->gamma_min[o], gmax = x->gamma_max[o], span = gmax - gmin;
    int b = x->velocity_index;
    const double rate = b <= 19 ? x->slow_tune_rate : x->fast_tune_rate;
    x->run_frames += 1;
    x->noise_level = 0.0;
    switch (x->tuning_state)
    {
        case BRASS_FIND_FLOW:
            if (x->envelope_state != BRASS_HOLD)
                break;
            if (x->stable == 0)
            {
                // Holding the transient open keeps brass_pitch_crossing from correcting until the
                // oscillation has lasted.
                x->transient_done = 0;
                x->transient_count = 0;
                brass_steady(x);
            }
            if (x->stable != 0 && x->pitch_verdict == BRASS_IN_TUNE)
            {
                x->baU_pitch[o] = (float)x->u_a_value;
                // From here the flow stays fixed and corrections go to zeta, so the bounds, the
                // pointer and the direction must change together.
                x->tuned_low = x->zeta_bounds[0];
                x->tuned_high = x->zeta_bounds[1];
                x->tuning_glide[0] = {x->baU_pitch, &x->u_a_value, 0.0, x->u_a_value};
                x->tuning_target = BRASS_TARGET_FLOW;
                x->tuning_state = BRASS_PROBE_UP;
                x->row_ptr = &x->zeta_tuning[o];
                x->tuned_ptr = &x->zeta_value;
                x->direction = -1;
                brass_aim_gamma(x, x->gamma_target + BRASS_STEP_127, rate);
                brass_restart_transient(x);
            }
            break;
        case BRASS_PROBE_UP:
            if (x->crossing_valid != 0 && brass_decided(x))
            {
                double target = x->gamma_target + BRASS_STEP_127;
                if (target >= gmax)
                {
                    target = gmax;
                    // The top pressure is still sounded and judged, in the next state, before the
                    // descent begins.
                    x->tuning_state = BRASS_PROBE_DOWN;
                }
                brass_aim_gamma(x, target, x->fast_tune_rate);
                brass_restart_transient(x);
            }
            break;
        case BRASS_PROBE_DOWN:
            if (x->crossing_valid != 0 && brass_decided(x))
            {
                const double before = x->gamma_target;
                brass_aim_gamma(x, before - BRASS_STEP_127,
                                before < 0.4578740157480315 ? x->slow_tune_rate
                                                            : x->fast_tune_rate);
                brass_restart_transient(x);
            }
            else if (x->crossing_valid == 0)
                brass_store_range(x, gmax);
            break;
        case BRASS_SETTLE:
            x->transient_done = 0;
            // The exact comparison works because the release ramp ends by assigning 0.0.
            if (x->gamma == 0.0)
            {
                x->tuning_state = BRASS_REATTACK;
                b = brass_clamp_row(x->tuning_done[o]);
                x->pitch_verdict = BRASS_UNDECIDED;
                x->transient_count = 0;
                x->zeta_value = x->zeta_tuning[o].velocity[b];
                x->stable = 0;
                x->gamma_target = b * (gmax - x->gamma_min[o]) * BRASS_STEP_127 + x->gamma_min[o];
                x->envelope_state = BRASS_ATTACK;
                x->gamma_step = x->gamma_target * x->attack_rate;
            }
            break;
        case BRASS_REATTACK:
            x->transient_count = 0;
            x->transient_done = 0;
            // brass_steady must come last: it advances the timer, and the earlier tests keep it
            // from counting during the ramp.
            if (x->envelope_state == BRASS_HOLD && x->stable == 0 && x->crossing_valid != 0 &&
                brass_steady(x))
                x->tuning_state = BRASS_CLIMB;
            break;
        case BRASS_CLIMB:
            if (x->pitch_verdict == BRASS_IN_TUNE && x->envelope_state == BRASS_HOLD)
            {
                // Climbing stores nothing; it carries zeta in tune up to the top. From a reference
                // of 64 it climbs to 127, then the descent starts at 127 and fills the entries on
                // the way down.
                if (b < x->tuning_done[o] || b > 126)
                    x->tuning_state = BRASS_DESCEND;
                else
                    b += 1;
                brass_restart_transient(x);
                brass_aim_gamma(x, b * span * BRASS_STEP_127 + gmin, rate);
            }
            break;
        case BRASS_DESCEND:
            brass_descend(x, b, gmin, span, rate);
            break;
        default:
            break;
    }
    // The run's own envelope: gamma ramps, zeta stays where the run put it.
    const bool moving = fabs(x->gamma_target - x->gamma) > fabs(x->gamma_step);
    if (x->envelope_state == BRASS_ATTACK)
    {
        if (moving)
            x->gamma += x->gamma_step;
        else
        {
            x->gamma = x->gamma_target;
            // Reaching HOLD is what lets the transient count and the stability timer run.
            x->envelope_state = BRASS_HOLD;
        }
    }
    else if (x->envelope_state == BRASS_RELEASE)
    {
        if (moving)
            x->gamma += x->gamma_step;
        else
        {
            x->gamma = 0.0;
            x->peak = 0.0;
            x->transient_done = 0;
        }
    }
    x->velocity_index = brass_clamp_row(b);
}
