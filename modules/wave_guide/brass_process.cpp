// The brass model's process: per frame the gate edges start and end notes, the breath or the
// keyboard envelope moves the blowing pressure gamma and the lip parameter zeta, and the lip,
// bore and radiation path turns them into the two outputs.
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/wave_guide/brass_record.h"

#include <math.h>

#define BRASS_INV_127 0.007874015748031496

// An index into a note's 128-entry row, the position's integer part; positions beyond 0 .. 127
// and no number give its ends.
static int brass_row_index(double v)
{
    if (!(v >= 0.0))
        return 0;
    return v > 127.0 ? 127 : (int)v;
}

// The velocity index of a gamma within the note's span; a span of 0 gives index 0.
static double brass_span_position(double gamma, double gmin, float span)
{
    return span != 0.0f ? 127.0 * (gamma - gmin) / span : 0.0;
}

static double brass_level(int q, double gmin, float span)
{
    return q * (double)span * BRASS_INV_127 + gmin;
}

static void brass_report_parameter(t_brass *x, const Parameter &p)
{
    if (x->module.listener != nullptr)
        x->module.listener->writeInt(&x->module, p.getIndex(), p.getMidiValue());
}

template <typename P>
static void brass_set_report(t_brass *x, P &p, float value)
{
    p.updateValue(value);
    brass_report_parameter(x, p);
}

// A release from gamma l towards 0 over `length` frames, walking zeta down the note's row.
static void brass_start_release(t_brass *x, double l, int32_t length)
{
    const int o = x->current_note;
    const double gmin = x->gamma_min[o];
    const float span = x->gamma_max[o] - x->gamma_min[o];
    // Clamped as a double: a level far above a narrow span is past the row's top, not a wrapped
    // integer.
    const int q = brass_row_index(brass_span_position(l, gmin, span) + 0.5);
    x->velocity_index = q;
    t_brass_tuning_glide &z = x->tuning_glide[1];
    // At index 0 there is no walk: zeta glides to the row's first entry with the release.
    z.target = x->zeta_tuning[o].velocity[q > 0 ? q - 1 : 0];
    const double walk = q > 0 && l != 0.0 ? trunc(length * ((l - gmin) / l) / q) : length;
    x->zeta_walk_length = walk >= 1.0 ? (walk < 1e9 ? (int32_t)walk : 1000000000) : 1;
    x->zeta_walk_rate = 1.0 / x->zeta_walk_length;
    z.increment = (z.target - x->zeta_value) * x->zeta_walk_rate;
}

static void brass_note_off(t_brass *x)
{
    const double l = x->gamma;
    x->gamma_target = 0.0;
    x->envelope_state = BRASS_RELEASE;
    x->takeover_state = BRASS_NO_NOTE;
    x->gamma_step = -x->release_rate * l;
    brass_start_release(x, l, x->release_length);
    x->crossing_valid = 0;
    if (x->tuning_mode != 0)
        x->tuning_state = BRASS_TUNING_IDLE;
    x->rest_count = 0;
    x->pitch_ratio = 1.0;
    x->note_active = 0;
}

static void brass_aim(t_brass_ramp &r, double target, double rate)
{
    r.target = target;
    r.step = (target - r.current) * rate;
}

// The note's per-note values become the selectors' values, and the lip terms glide to them.
static void brass_take_note_values(t_brass *x, int o, float psi_scale)
{
    if (x->coarse_flag != 0.0)
    {
        const double w = x->reed_W.getValue(), h = x->reed_H.getValue(), mu = x->reed_mu.getValue(),
                     f = x->reed_frequency.getValue();
        const double r = x->tube_radius.getValue(), psi = psi_scale;
        const double k = psi * 0.1032 * (w * h) * (w * h) / (r * r * r * r * 1000000.0);
        const double b = psi * (mu * h * 1.3257000000000003e-07 * f * f);
        if (k != x->lip_stiffness_k.target)
            brass_aim(x->lip_stiffness_k, k, x->interpolation_rate);
        if (b != x->lip_bernoulli_x.target)
            brass_aim(x->lip_bernoulli_x, b, x->interpolation_rate);
        return;
    }
    brass_set_report(x, x->gamma_selector, x->gamma_coef[o]);
    brass_set_report(x, x->gamma_min_selector, x->gamma_min[o]);
    brass_set_report(x, x->gamma_max_selector, x->gamma_max[o]);
    brass_set_report(x, x->frequency_shift, x->freq_shift[o]);
    brass_set_report(x, x->reed_frequency, x->reed_freq[o]);
    brass_set_report(x, x->reed_phase_lag, x->reed_deph[o]);
    brass_set_report(x, x->reed_quality_factor, x->reed_Q[o]);
    brass_set_report(x, x->reed_mu, x->reed_mass[o]);
    brass_set_report(x, x->reed_H, x->reed_height[o]);
    brass_set_report(x, x->reed_W, x->reed_width[o]);
    brass_set_report(x, x->vel_ref, (float)x->vel_ref_tuning[o]);
    brass_set_report(x, x->gamma_ref, x->gamma_ref_tuning[o]);
    brass_set_report(x, x->tuning_done_led, (float)x->tuning_done[o]);
    t_brass_tuning_glide &g = x->tuning_glide[0];
    g.target = g.source != nullptr ? g.source[o] : g.target;
    g.increment = (g.target - *g.driven) * x->interpolation_rate;
    brass_aim(x->lip_stiffness_k, x->note_stiffness[o], x->interpolation_rate);
    brass_aim(x->lip_bernoulli_x, x->note_bernoulli[o], x->interpolation_rate);
}

static void brass_retune_lips(t_brass *x)
{
    const double f = x->reed_frequency.getValue();
    if (!(x->min_reed_frequency <= f && f <= x->nyquist))
        return;
    x->slide_fade = x->phase_fade = 0.0;
    x->previous_reed = x->reed;
    x->reed_omega = BRASS_TWO_PI * f;
    x->reed_glide_steps = x->interpolation_steps + x->previous_reed.delay;
    brass_design_lip_filter(x);
    x->reed_delay_target = x->reed.delay;
    x->reed_delay_increment = (x->reed_delay_target - x->reed_delay_current) / x->reed_glide_steps;
}

// The articulation of a note-on at velocity vel: a legato glide, an attack, or a release
// followed by a new attack after a drop of eight semitones or more.
static void brass_articulate(t_brass *x, double vel, int interval)
{
    const int o = x->current_note;
    const double gmin = x->gamma_min[o];
    const float span = x->gamma_max[o] - x->gamma_min[o];
    t_brass_tuning_glide &z = x->tuning_glide[1];
    const bool legato = x->rest_count <= 20;
    if (!legato && x->wheel_mode == 0)
    {
        x->wheel_state = BRASS_VELOCITY_LEVEL;
        x->wheel_first_move = 1;
    }
    double rise, level;
    int q;
    if (x->wheel_state == BRASS_VELOCITY_LEVEL)
    {
        q = brass_row_index(floor(vel * 127.0));
        level = brass_level(q, gmin, span);
        x->gamma_level = level;
        if (legato)
        {
            x->gamma_target = level;
            x->gamma_step = (level - x->gamma) * x->legato_rate;
            z.target = x->zeta_tuning[o].velocity[q];
            z.increment = (z.target - x->zeta_value) * x->legato_rate;
        }
        else
        {
            const double top = x->gamma_max[o];
            level = level * x->sustain_rate < top ? level * x->sustain_rate : top;
            x->gamma_target = level;
            z.target =
                x->zeta_tuning[o]
                    .velocity[brass_row_index(trunc(brass_span_position(level, gmin, span)))];
            const float s = fast_exp2(x->attack_mod.getValue() * (float)(64 - q));
            x->gamma_step = (level - x->gamma) * x->attack_rate / s;
            z.increment = (z.target - x->zeta_value) * x->attack_rate / s;
        }
        rise = level - x->gamma;
    }
    else
    {
        x->takeover_state = BRASS_WHEEL_FOLLOWS;
        q = x->wheel_index;
        z.target = x->zeta_tuning[o].velocity[q];
        level = brass_level(q, gmin, span);
        x->gamma_level = x->gamma_target = level;
        x->gamma_step = (level - x->gamma) * x->interpolation_rate;
        z.increment = (z.target - x->zeta_value) * x->interpolation_rate;
        rise = level - x->gamma;
    }
    x->velocity_index = q;
    if (rise <= 1.0 && interval <= -8 && x->gamma > 0.0)
    {
        x->envelope_state = BRASS_RELEASE;
        x->gamma_target = 0.0;
        x->reattack_level = level;
        x->reattack_pending = 1;
        x->gamma_step = -x->legato_rate * x->gamma;
    }
    else
        x->envelope_state = BRASS_ATTACK;
    if (x->tuning_mode != 0)
        brass_start_tuning_run(x);
}

static void brass_note_on(t_brass *x, float pitch, double vel)
{
    x->pitch_verdict = BRASS_UNDECIDED;
    const float p = truncf(12.0f * pitch + 60.5f);
    int interval = 0;
    double period = x->note_period[x->current_note];
    if (p >= 1.0f && p <= 127.0f) // no number and notes outside 1 .. 127 keep the model note
    {
        const int o = brass_row_index(x->note_corresp_table[(int)p]);
        period = x->note_period[o];
        interval = o - x->current_note;
        brass_set_report(x, x->note_selector, (float)x->note_corresp_table[o]);
        brass_take_note_values(x, o, x->Psi.getValue());
        x->note_fade = 0.0;
        brass_retune_lips(x);
        x->previous_note = x->current_note;
        x->current_note = o;
    }
    const double hole = x->register_hole.getValue();
    const int top = (int)x->overblow_note.getValue();
    x->register_gain = x->current_note >= top ? hole : 1.0;
    x->previous_register_gain = x->previous_note >= top ? x->register_gain : 1.0;
    x->last_velocity = vel;
    const double frames = floor(x->transient_nb_periods.getValue() * period * x->rate);
    x->transient_length = frames < 1e9 ? (int32_t)frames : 1000000000;
    x->transient_count = 0;
    x->transient_done = 0;
    brass_articulate(x, vel, interval);
    x->note_active = 1;
}

static void brass_breath_step(t_brass *x, double b, double bend)
{
    const int o = x->current_note;
    const double gmin = x->gamma_min[o];
    const float span = x->gamma_max[o] - x->gamma_min[o];
    t_brass_tuning_glide &z = x->tuning_glide[1];
    const double target = b != 0.0 ? b * x->gamma_max[o] : 0.0;
    x->gamma_target = target;
    x->gamma_step = (target - x->gamma) * x->interpolation_rate;
    if (target > gmin)
        z.target = (1.0 - bend * x->breath_sensitivity.getValue()) *
                   x->zeta_tuning[o]
                       .velocity[brass_row_index(trunc(brass_span_position(target, gmin, span)))];
    else
        z.target = x->zeta_tuning[o].velocity[0];
    z.increment = (z.target - x->zeta_value) * x->interpolation_rate;
    if (fabs(target - x->gamma) > fabs(x->gamma_step))
    {
        x->gamma += x->gamma_step;
        x->zeta_value += z.increment;
    }
    else
    {
        x->gamma = target;
        x->zeta_value = z.target;
    }
}

// The mod wheel in keyboard mode: once moved during a note it takes the level over after it has
// crossed the note's velocity index. True when a glide to the wheel's level starts.
static bool brass_wheel_check(t_brass *x, double w)
{
    if (x->note_active == 0 || w == x->last_wheel)
        return false;
    bool glide = false;
    x->wheel_state = BRASS_WHEEL_LEVEL;
    x->pitch_verdict = BRASS_UNDECIDED;
    x->wheel_index = brass_row_index(floor(w * 127.0));
    const int o = x->current_note;
    const double gmin = x->gamma_min[o];
    const float span = x->gamma_max[o] - x->gamma_min[o];
    const int wi = x->wheel_index, vi = x->velocity_index;
    if (x->wheel_first_move != 0)
    {
        x->wheel_first_move = 0;
        x->takeover_state =
            wi < vi ? BRASS_WAIT_RISE : (wi > vi ? BRASS_WAIT_FALL : BRASS_WHEEL_FOLLOWS);
    }
    else if (x->takeover_state == BRASS_WAIT_RISE && wi >= vi)
        x->takeover_state = BRASS_WHEEL_FOLLOWS;
    else if (x->takeover_state == BRASS_WAIT_FALL && wi <= vi)
        x->takeover_state = BRASS_WHEEL_FOLLOWS;
    else if (x->takeover_state == BRASS_WHEEL_FOLLOWS && wi != vi)
    {
        t_brass_tuning_glide &z = x->tuning_glide[1];
        x->envelope_state = BRASS_ATTACK;
        z.target = x->zeta_tuning[o].velocity[wi];
        const double h = brass_level(wi, gmin, span);
        x->gamma_target = x->gamma_level = h;
        x->gamma_step = (h - x->gamma) * x->interpolation_rate;
        z.increment = (z.target - x->zeta_value) * x->interpolation_rate;
        x->velocity_index = wi;
        glide = true;
    }
    else if (x->takeover_state == BRASS_NO_NOTE)
    {
        x->velocity_index = wi;
        x->gamma_level = brass_level(wi, gmin, span);
    }
    x->last_wheel = w;
    return glide;
}

// One frame of the keyboard envelope: attack, decay to the level, hold with its automatic
// release, and release with the zeta walk down the note's row.
static void brass_envelope_step(t_brass *x)
{
    const int o = x->current_note;
    const double gmin = x->gamma_min[o];
    const float span = x->gamma_max[o] - x->gamma_min[o];
    const double *row = x->zeta_tuning[o].velocity;
    t_brass_tuning_glide &z = x->tuning_glide[1];
    // Whether gamma moves by a step this frame; the hold does not ask.
    auto moving = [x] { return fabs(x->gamma_target - x->gamma) > fabs(x->gamma_step); };
    switch (x->envelope_state)
    {
        case BRASS_ATTACK:
        case BRASS_DECAY:
            if (moving())
            {
                x->gamma += x->gamma_step;
                x->zeta_value += z.increment;
                break;
            }
            x->gamma = x->gamma_target;
            x->zeta_value = z.target;
            if (x->envelope_state == BRASS_DECAY)
            {
                x->envelope_state = BRASS_HOLD;
                x->hold_count = 0;
                break;
            }
            x->envelope_state = BRASS_DECAY;
            x->gamma_target = x->gamma_level;
            x->gamma_step = (x->gamma_level - x->gamma) * x->attack2_rate;
            z.target =
                row[brass_row_index(trunc(brass_span_position(x->gamma_level, gmin, span) + 0.5))];
            z.increment = (z.target - x->zeta_value) * x->attack2_rate;
            break;
        case BRASS_HOLD:
            x->hold_count += 1;
            if (x->hold_count > x->sustain_length && x->wheel_state != BRASS_WHEEL_LEVEL)
            {
                x->gamma_target = 0.0;
                x->envelope_state = BRASS_RELEASE;
                x->takeover_state = BRASS_NO_NOTE;
                x->rest_count = 0;
                x->gamma_step = -x->auto_release_rate * x->gamma;
                brass_start_release(x, x->gamma, x->auto_release_length);
            }
            break;
        case BRASS_RELEASE:
            if (moving())
            {
                x->gamma += x->gamma_step;
                x->zeta_value += z.increment;
                const int q = x->velocity_index;
                if (x->reattack_pending == 0 &&
                    q == (int)trunc(brass_span_position(x->gamma, gmin, span) + 0.5) + 1)
                {
                    x->zeta_value = row[brass_row_index(q)];
                    x->velocity_index = q > 1 ? q - 1 : 0;
                    z.target = row[x->velocity_index];
                    z.increment = (z.target - x->zeta_value) * x->zeta_walk_rate;
                }
                break;
            }
            x->gamma = 0.0;
            if (x->reattack_pending != 0)
            {
                x->envelope_state = BRASS_ATTACK;
                x->gamma_target = x->reattack_level;
                z.target = row[brass_row_index(x->velocity_index)];
                x->gamma_step = x->reattack_level * x->legato_rate;
                z.increment = (z.target - x->zeta_value) * x->legato_rate;
            }
            x->rest_count += 1;
            x->reattack_pending = 0;
            break;
        default:
            break;
    }
}

// The played lip delay, the whole samples of d: within the lines, at least one sample (the
// conversion truncates, which is the floor from 1 up).
static inline int brass_clamp_index(double d)
{
    if (!(d >= 1.0))
        return 1;
    return d > BRASS_LINE_MASK ? BRASS_LINE_MASK : (int)d;
}

static inline void brass_ramp_step(double &current, double target, double step)
{
    // At its target a ramp stays there, which most frames of a note only need to see.
    if (brass_same_bits(current, target))
        return;
    if (fabs(target - current) > fabs(step))
        current += step;
    else
        current = target;
}

namespace
{
// The values one block reads once.
struct brass_block
{
    double epsilon, w0, viscosity, inertia, loss_rad, burger, closing;
    double half_by_viscosity; // 0.5 / viscosity
    double phase_step;        // the phase fade's step: 44.1 / the current rate
    double flow_scale;        // -1000 / the creation rate
    double apex_scale;        // the creation rate times the cone apex distance, over 340
    // The radiation's last Burger term and the value it was computed from: one sample's new term
    // is the next one's old term.
    double burger_from, burger_term;
    bool burger_known;
    // The sum of the magnitudes of the reflected taps of note tap_note; -1 before the first.
    int tap_note;
    double tap_sum;
};

struct brass_histories
{
    double *p, *u, *y, *t;
};
} // namespace

static inline double brass_smooth_ramp(const brass_block &k, double v)
{
    return brass_smooth_ramp(k.epsilon, k.w0, v);
}

// The sum over five taps of two histories, from index `newest` back: a[k] u[newest - k] +
// b[k] p[newest - k], added in the order of k. Away from the lines' start the taps are read
// without wrapping.
static inline double brass_five_taps(const double *a, const double *b, const brass_histories &h,
                                     int newest)
{
    double sum = 0.0;
    if (newest >= 4)
    {
        // Written out: the loop's counter and indexing cost more than its ten products.
        const double *u = h.u + newest, *p = h.p + newest;
        sum += a[0] * u[0] + b[0] * p[0];
        sum += a[1] * u[-1] + b[1] * p[-1];
        sum += a[2] * u[-2] + b[2] * p[-2];
        sum += a[3] * u[-3] + b[3] * p[-3];
        sum += a[4] * u[-4] + b[4] * p[-4];
        return sum;
    }
    for (int k = 0; k < 5; ++k)
    {
        const int j = (newest - k) & BRASS_LINE_MASK;
        sum += a[k] * h.u[j] + b[k] * h.p[j];
    }
    return sum;
}

static inline double brass_direct(const t_brass *x, const brass_histories &h, int n, int i)
{
    return brass_five_taps(x->bore_filters[0][n] + 1, x->bore_filters[2][n] + 1, h,
                           (i - 1) & BRASS_LINE_MASK);
}

static inline double brass_reflected(const t_brass *x, const brass_histories &h, int n, int d,
                                     int i)
{
    return brass_five_taps(x->bore_filters[1][n], x->bore_filters[3][n], h,
                           (i - d) & BRASS_LINE_MASK);
}

static inline double brass_lip_recursion(const brass_histories &h, const double *c, double x_b,
                                         int mu, int i)
{
    // Away from the lines' start the taps are read without wrapping.
    const int mask = mu >= 1 && i > mu ? -1 : BRASS_LINE_MASK;
    auto at = [i, mask](int back) { return (i - back) & mask; };
    auto pressure = [&](int back)
    {
        const int j = at(back);
        return h.u[j] * h.u[j] * x_b + h.p[j];
    };
    return c[0] * h.y[at(1)] + c[1] * h.y[at(2)] + c[3] * h.y[at(mu)] + c[4] * h.y[at(mu + 1)] +
           c[6] * pressure(1) + c[7] * pressure(2) + c[10] * pressure(mu + 1);
}

// Whether the note's reflected taps over the pressure and flow lines give a finite sum: the
// lines hold values of at most line_peak, so a bound on the sum's magnitude well below the largest
// number says so. Taps that are no number or infinite fail the bound.
static inline bool brass_register_taps_finite(const t_brass *x, brass_block &k, int o)
{
    if (k.tap_note != o)
    {
        const double *r = x->bore_filters[1][o], *f = x->bore_filters[3][o];
        double sum = 0.0;
        for (int j = 0; j < 5; ++j)
            sum += fabs(r[j]) + fabs(f[j]);
        k.tap_note = o;
        k.tap_sum = sum;
    }
    return k.tap_sum * x->line_peak < 1e300;
}

// The lip opening, the flow through it, the bore's answer and the radiation: one frame.
static void brass_signal_frame(t_brass *x, brass_block &k, const brass_histories &h, double gv,
                               double zv, double bend, float *out, float *fundamental)
{
    const int o = x->current_note, n = x->previous_note, i = x->write_index;
    auto at = [i](int back) { return (i - back) & BRASS_LINE_MASK; };
    double g = x->gamma;
    if (x->transient_flag != 0)
    {
        const double *den = x->transient_low_pass[0][o], *num = x->transient_low_pass[1][o];
        const double y = num[0] * g + num[1] * x->transient_x1 + num[2] * x->transient_x2 -
                         den[1] * x->transient_y1 - den[2] * x->transient_y2;
        x->transient_x2 = x->transient_x1;
        x->transient_x1 = g;
        x->transient_y2 = x->transient_y1;
        x->transient_y1 = y;
        g = y;
    }
    const double white = (float)rand15() * 6.103701889514923e-05f - 1.0;
    const double shaped = x->noise_filter[4] * (white - x->noise_x2) -
                          x->noise_filter[2] * x->noise_y1 - x->noise_filter[3] * x->noise_y2;
    x->noise_x2 = x->noise_x1;
    x->noise_x1 = white;
    x->noise_y2 = x->noise_y1;
    x->noise_y1 = shaped;
    const double noise = x->noise_level * shaped;

    double lambda = 1.0;
    if (x->note_fade < 1.0)
    {
        x->note_fade += x->closing_step;
        const double s = sin(1.5707963267949 * x->note_fade);
        lambda = s * s;
    }
    else
        x->note_fade = 1.0;
    x->phase_fade = x->phase_fade < 1.0 ? x->phase_fade + k.phase_step : 1.0;
    x->slide_fade = x->slide_fade < 1.0 ? x->slide_fade + x->reed_slide_step : 1.0;
    t_brass_tuning_glide &common = x->tuning_glide[0];
    brass_ramp_step(*common.driven, common.target, common.increment);
    brass_ramp_step(x->lip_stiffness_k.current, x->lip_stiffness_k.target, x->lip_stiffness_k.step);
    brass_ramp_step(x->lip_bernoulli_x.current, x->lip_bernoulli_x.target, x->lip_bernoulli_x.step);
    int lip_delay = x->reed.delay;
    if (x->mode_sign != 1.0)
    {
        brass_ramp_step(x->reed_delay_current, x->reed_delay_target, x->reed_delay_increment);
        lip_delay = brass_clamp_index(x->reed_delay_current);
    }

    // What does not wait for the last sample's pressure and flow comes first: the delayed
    // opening and the bore's reflected part.
    const double pressure_drive = g * gv;
    const int d = x->reed.phase_delay;
    double od = 0.0;
    if (d != 0)
    {
        const double f = x->phase_fade;
        od = brass_smooth_ramp(k, 1.0 - pressure_drive + f * h.y[at(d)] +
                                      (1.0 - f) * h.y[at(x->previous_reed.phase_delay)]);
    }

    double w, a0;
    if (k.closing == 0.0)
    {
        w = brass_direct(x, h, o, i) + brass_reflected(x, h, o, x->tube_delay[o], i);
        a0 = x->bore_filters[0][o][0];
    }
    else
    {
        const double mu = 1.0 - lambda;
        const double hole = x->previous_register_gain * mu + x->register_gain * lambda;
        const bool both = lambda != 1.0;
        const double bore = lambda * brass_reflected(x, h, o, x->tube_delay[o], i) +
                            (both ? mu * brass_reflected(x, h, n, x->tube_delay[n], i) : 0.0);
        // With the hole at 1 and no crossfade the register answer enters times 0: a zero whose
        // sign the sum's added 0.0 drops, as long as the answer is finite, which the lines'
        // peak and the note's taps bound. Then it is not computed.
        double through_hole = 0.0;
        if (both || hole != 1.0 || !brass_register_taps_finite(x, k, o))
        {
            const double reg = lambda * brass_reflected(x, h, o, x->reg_delay[o], i) +
                               (both ? mu * brass_reflected(x, h, n, x->reg_delay[n], i) : 0.0);
            through_hole = (1.0 - hole) * reg;
        }
        w = through_hole + lambda * brass_direct(x, h, o, i) +
            (both ? mu * brass_direct(x, h, n, i) : 0.0) + hole * bore;
        a0 = lambda * x->bore_filters[0][o][0] + (both ? mu * x->bore_filters[0][n][0] : 0.0);
    }

    const double xb = x->lip_bernoulli_x.current;
    double y =
        brass_lip_recursion(h, x->reed.filter, xb, k.closing == 0.0 ? lip_delay : x->reed.delay, i);
    double added = noise;
    if (k.closing != 0.0)
    {
        // Once the slide is over, y times 1 is y and the old set adds 0 times 0: only the added
        // +0 stays, and two products leave the path from the last sample's flow to this one's.
        // y + 0 + noise is y + (noise + 0) for every y and noise (either sum turns a -0 noise
        // into +0 and leaves every other noise as it is), and the +0 leaves that path as well.
        const double s = x->slide_fade;
        if (s != 1.0)
            y = s * y + (1.0 - s) * brass_lip_recursion(h, x->previous_reed.filter, xb,
                                                        x->previous_reed.delay, i);
        else
            added = noise + 0.0;
    }
    y += added;

    x->gamma_meter_value = pressure_drive;
    double opening = brass_smooth_ramp(k, y + 1.0 - pressure_drive);
    const double stiffness = x->lip_stiffness_k.current;
    double bent; // opening times opening times the stiffness
    if (d != 0)
    {
        const double twice =
            (opening - od) * brass_tanh_lookup(x->tanh_table, od - opening) + opening + od;
        opening = 0.5 * twice;
        // Halving a number between 1e-150 and 1e150, and its square, scales them exactly, and so
        // does a quarter of the stiffness that gives the stiffness back times 4: then the square
        // of the half times the stiffness is the square times the quarter, the same product to
        // the bit, and the halving leaves the path to the lip area.
        const double quarter = 0.25 * stiffness, size = fabs(twice);
        if (__builtin_expect(size >= 1e-150 && size <= 1e150 && quarter * 4.0 == stiffness, 1))
            bent = twice * twice * quarter;
        else
            bent = opening * opening * stiffness;
    }
    else
        bent = opening * opening * stiffness;
    const double lip_area = zv * x->zeta_value * opening / sqrt(bent + 1.0);
    // At least 1e-6, and 1e-6 for no number. The area is on the path from one sample's flow to
    // the next and mostly above its floor: a branch the processor predicts adds no wait there,
    // where a maximum would. The empty statement keeps the compiler from making it a maximum.
    double a = lip_area;
    if (__builtin_expect(!(lip_area > 0.000001), 0))
    {
        a = 0.000001;
        __asm__ volatile("");
    }

    const double e0 = (bend + x->u_a_value) * k.flow_scale * h.p[at(1)] + 0.999 * x->offset_flow_2;
    const double u0 = e0;
    // Without flow inertia the two inertia terms are 0: their divisions stay off the chain.
    const double q = (k.inertia != 0.0 ? k.inertia * x->flow_correction / a : 0.0) +
                     (pressure_drive - w) - u0 * a0;
    const double bb = (k.inertia != 0.0 ? x->ak_prev * k.inertia / (a * a) : 0.0) + a0;
    const double c = a * bb, cc = c * c;
    const double cp = k.half_by_viscosity * c * (sqrt(4.0 * k.viscosity + cc) + c);
    const double sigma = (double)((q > 0.0) - (q < 0.0)), tau = 0.5 * sigma;
    // sigma cp: while q has a sign and cp is a number, cp itself or cp with its sign flipped,
    // which is the product exactly (and cp, a product, is never a signalling no number); the
    // product otherwise. It follows cp on the path to the new flow, and a sign bit is quicker.
    double signed_cp;
    if (q > 0.0)
        signed_cp = cp;
    else if (q < 0.0 && cp == cp)
        signed_cp = -cp;
    else
        signed_cp = sigma * cp;
    const double ratio =
        (signed_cp + brass_tanh_lookup(x->tanh_table, q / k.viscosity)) / (cp + 1.0);
    // The ratio times 4 times q: while neither is beyond 1e300 the products by 4 are exact, and the
    // ratio times 4q is the same product to the bit, with one product less after the division.
    const double four_q = 4.0 * q;
    const double drive = __builtin_expect(fabs(ratio) <= 1e300 && fabs(q) <= 1e300, 1)
                             ? ratio * four_q
                             : ratio * 4.0 * q;
    const double delta = tau * (sqrt(drive + cc) * a - bb * a * a);
    const double u = u0 + delta, p = w + a0 * u;
    const double lip = x->choc_sign != 1.0 ? y : opening - (1.0 - pressure_drive);

    const double *bd = x->tracking_band_pass[0][o], *bn = x->tracking_band_pass[1][o];
    double t = bn[0] * p;
    const int newest = at(1);
    if (newest >= 3)
    {
        const double *pp = h.p + newest, *tt = h.t + newest;
        t += bn[1] * pp[0] - bd[1] * tt[0];
        t += bn[2] * pp[-1] - bd[2] * tt[-1];
        t += bn[3] * pp[-2] - bd[3] * tt[-2];
        t += bn[4] * pp[-3] - bd[4] * tt[-3];
    }
    else
        for (int j = 1; j <= 4; ++j)
            t += bn[j] * h.p[at(j)] - bd[j] * h.t[at(j)];
    brass_measure_pitch(x, t, h.t[at(1)]);
    h.p[i] = p;
    h.u[i] = u;
    // A value that is not finite clears the lines below, and the peak with them.
    const double magnitude = fabs(p) > fabs(u) ? fabs(p) : fabs(u);
    if (magnitude > x->line_peak)
        x->line_peak = magnitude;
    h.y[i] = lip;
    h.t[i] = t;

    double r;
    if (k.loss_rad != 1.0)
    {
        const int32_t *dl = x->radiation_delay;
        const double *rc = x->radiation_coef;
        r = rc[0] * x->radiation_prev + rc[1] * h.p[at(dl[0])] + rc[2] * h.p[at(dl[0] + 1)] +
            rc[3] * h.p[at(dl[1])] + rc[4] * h.p[at(dl[2])] + rc[5] * h.p[at(dl[3])] +
            rc[6] * h.u[at(dl[0])] + rc[7] * h.u[at(dl[0] + 1)] + rc[8] * h.u[at(dl[1])] +
            rc[9] * h.u[at(dl[2])] + rc[10] * h.u[at(dl[3])];
    }
    else
        r = u + p;
    const double pole = x->output_pole[o], gain = x->output_gain[o];
    double dr;
    if (k.burger != 0.0)
    {
        auto term = [&k](double from)
        {
            const double v = 1.0 - k.burger * from;
            const double phi =
                pow(fabs((0.31830988618379 * atan(5.0 * v) + 0.5) * v + 0.06360900502471), 0.4);
            return 2.5 * (1.0 - phi) / k.burger;
        };
        const double before = k.burger_known && brass_same_bits(k.burger_from, x->radiation_prev)
                                  ? k.burger_term
                                  : term(x->radiation_prev);
        const double now = term(r);
        k.burger_from = r;
        k.burger_term = now;
        k.burger_known = true;
        dr = gain * (now - before);
    }
    else
        dr = (r - x->radiation_prev) * gain;
    const double radiated = pole * x->output_prev + dr - p / k.apex_scale;
    x->flow_correction = delta;
    x->offset_flow_2 = x->offset_flow_1;
    x->offset_flow_1 = e0;
    x->ak_prev = a;
    x->radiation_prev = r;
    x->output_prev = radiated;
    // The four histories took frame i: two floats of the line memory's marks in each.
    for (int line = BRASS_PRESSURE_LINE; line <= BRASS_TRACKING_LINE; ++line)
        written_pages_mark(&x->line_memory.written,
                           2 * ((size_t)line * BRASS_LINE_SIZE + (size_t)i), 2);
    x->write_index = (i + 1) & BRASS_LINE_MASK;
    const float sample = (float)radiated, band = (float)t;
    if (isfinite(sample) && isfinite(band) && isfinite(p) && isfinite(u))
    {
        *out = sample;
        *fundamental = band;
    }
    else
    {
        // A value that is no number (or none a sample can hold) would stay in the histories for
        // good: start again silent.
        *out = *fundamental = 0.0f;
        brass_clear_buffers(x);
        x->noise_x1 = x->noise_x2 = x->noise_y1 = x->noise_y2 = 0.0;
    }
}

static float brass_finite(float v)
{
    return isfinite(v) ? v : 0.0f;
}

void brass_process(t_module *m, int n)
{
    t_brass *x = (t_brass *)m;
    const float *pitch = module_input(m, 1), *velocity = module_input(m, 2);
    const float *gate = module_input(m, 3), *vibrato = module_input(m, 4);
    const float *wheel = module_input(m, 5), *breath = module_input(m, 6);
    const float *bend = module_input(m, 7);
    float *out = module_output(m, 1), *fundamental = module_output(m, 2);
    brass_block k;
    k.epsilon = x->reed_opening.getValue();
    if (!(k.epsilon > 1e-12)) // an opening of 0 would make the smooth ramp 0/0 at its corner
        k.epsilon = 1e-12;
    k.w0 = brass_ramp_corner(k.epsilon);
    k.viscosity = x->reed_viscosity.getValue();
    k.inertia = x->reed_flow_inertia.getValue();
    k.loss_rad = x->loss_embouchure_rad.getValue();
    k.burger = x->burger_coef.getValue();
    k.closing = x->hole_closing_time.getValue();
    k.half_by_viscosity = 0.5 / k.viscosity;
    k.phase_step = 44.1 / x->sample_rate;
    k.flow_scale = -1000.0 / x->rate;
    k.apex_scale = x->rate * x->cone_apex_distance * 0.0029411764705882353;
    k.burger_from = k.burger_term = 0.0;
    k.burger_known = false;
    k.tap_note = -1;
    k.tap_sum = 0.0;
    const double vg = x->vibrato_gain_gamma.getValue(), vz = x->vibrato_gain_zeta.getValue();
    const brass_histories h = {x->lines[BRASS_PRESSURE_LINE], x->lines[BRASS_FLOW_LINE],
                               x->lines[BRASS_LIP_LINE], x->lines[BRASS_TRACKING_LINE]};
    int velocity_cursor = 0;
    t_brass_noise_terms noise;
    brass_noise_terms(x, &noise);
    for (int j = 0; j < n; ++j)
    {
        // Each input is read where the mode uses it: breath mode reads no wheel or vibrato,
        // keyboard mode no breath.
        const double g = brass_finite(gate[j]);
        double e = brass_finite(bend[j]);
        double gv = 1.0, zv = 1.0;
        if (g - x->gate_previous < -0.5)
            brass_note_off(x);
        else if (g - x->gate_previous > 0.5)
        {
            // The k-th note-on of a block reads the velocity at sample k - 1.
            brass_note_on(x, pitch[j], brass_finite(velocity[velocity_cursor++]));
            brass_noise_terms(x, &noise); // the note's lips
        }
        x->gate_previous = g;
        brass_noise_step(x, noise, x->gamma);
        if (x->control_mode == BRASS_BREATH_MODE)
        {
            brass_breath_step(x, brass_finite(breath[j]), e);
            e = 0.0;
        }
        else
        {
            brass_wheel_check(x, brass_finite(wheel[j]));
            if (x->tuning_mode != 0)
                brass_tuning_frame_step(x);
            else
            {
                const double v = brass_finite(vibrato[j]);
                gv = 1.0 + v * vg;
                zv = 1.0 + v * vz;
                brass_envelope_step(x);
            }
        }
        brass_signal_frame(x, k, h, gv, zv, e, out + j, fundamental + j);
    }
    x->U_a.updateValue((float)x->u_a_value);
    x->zeta.updateValue((float)x->zeta_value);
    x->gamma_meter.updateValue((float)x->gamma_meter_value);
    // The meter shows the measured ratio within its range: far-out inputs can measure ratios well
    // beyond it, which a save would write and a load could not give back. The model keeps its own.
    const float ratio = (float)x->pitch_ratio, low = x->pitch_detected.getLowerBound(),
                high = x->pitch_detected.getUpperBound();
    x->pitch_detected.updateValue(ratio < low ? low : (high < ratio ? high : ratio));
    brass_report_parameter(x, x->gamma_meter);
    brass_report_parameter(x, x->U_a);
    brass_report_parameter(x, x->pitch_detected);
    brass_report_parameter(x, x->zeta);
}
