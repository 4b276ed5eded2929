// qel_resonator processing: parameters taken in at the block start and smoothed every ten
// samples, the damper's strikes and releases with the decay ramps, table rebuilds, excitation
// gains and coefficients when something they rest on moved, and per sample the two resonators in
// the chosen topology.
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/rand15.h"
#include "modules/modal/circular_membrane_table.h"
#include "modules/modal/modal_finite.h"
#include "modules/modal/qel_resonator.h"
#include "modules/modal/resonator_kernels.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <string.h>
#include <xmmintrin.h>

#define QEL_DAMPED_LIMIT   0.89999997615814209f
#define QEL_EXCI_JITTER_ON 0.019999999552965164

// What moved for one resonator at this sample.
typedef struct t_qel_flags
{
    bool changed[QEL_SMOOTHED_COUNT]; // at the control step
    bool modes;                       // type or quality: the table is rebuilt
    bool decay;                       // decay, decay0_damped or decay0_mod at the control step
    bool decay_marked;                // a ramp step or a strike moved the decay ramp
    bool frequency;
    bool manual;
    bool imp_mod;
    bool excite;
} t_qel_flags;

int qel_resonator_mode_count(int geometry, int quality)
{
    return resonator_rolloff_mode_count(geometry == QEL_MANUAL, quality);
}

static void qel_take_parameters(t_qel_resonator *x)
{
    x->topologie_requested = (int)x->topologie.getValue();
    for (t_qel_reso_params *p : {&x->params_a, &x->params_b})
    {
        p->type_requested = (int)p->type.getValue();
        p->quality_requested = (int)p->quality.getValue();
        p->exci_requested[QEL_EXCI_X] = p->exci_x.getValue();
        p->exci_requested[QEL_EXCI_ERROR] = p->exci_error.getValue();
        p->exci_requested[QEL_EXCI_MOD_V] = p->exci_mod_v.getValue();
        p->exci_requested[QEL_EXCI_MOD_K] = p->exci_mod_k.getValue();
        p->low_cut_requested[0] = p->low_cut_mode.getValue();
        p->low_cut_requested[1] = p->low_cut_slope.getValue();
        p->ramps_settled = 0;
        for (int k = 0; k < QEL_SMOOTHED_COUNT; ++k)
        {
            const float v = p->smoothed[k]->getValue();
            t_smooth_var &ramp = p->ramp[k];
            if (x->params_loaded != 0)
            {
                ramp.current = ramp.target = v;
                ramp.remaining = 0;
                ramp.rampLength = QEL_RAMP_STEPS;
                x->control_countdown = 0;
            }
            else
                ramp.rampTo(v);
        }
    }
    x->params_dirty = x->params_loaded = 0;
}

// The control step: the smoothed values step their ramps; the choices' new values are taken by
// the update. Returns whether it raised any flag. Once every ramp has stopped at its last-used
// value, the steps find nothing until the next block start sets them moving.
static bool qel_control_step(t_qel_resonator *x, t_qel_flags f[2], bool *topologie_changed)
{
    *topologie_changed = x->topologie_current != x->topologie_requested;
    bool raised = *topologie_changed;
    for (int s = 0; s < 2; ++s)
    {
        t_qel_reso_params *p = s == 0 ? &x->params_a : &x->params_b;
        t_qel_flags &fl = f[s];
        fl.modes =
            p->type_current != p->type_requested || p->quality_current != p->quality_requested;
        raised = raised || fl.modes;
        if (p->ramps_settled != 0)
            continue;
        bool settled = true;
        for (int k = 0; k < QEL_SMOOTHED_COUNT; ++k)
        {
            p->ramp[k].step();
            const double v = p->ramp[k].current;
            fl.changed[k] = v != p->last_used[k];
            p->last_used[k] = v;
            raised = raised || fl.changed[k];
            // A NaN value differs from itself at every step.
            settled = settled && p->ramp[k].remaining <= 0 && !isnan(v);
        }
        p->ramps_settled = settled ? 1 : 0;
        fl.decay =
            fl.changed[QEL_DECAY] || fl.changed[QEL_DECAY0_DAMPED] || fl.changed[QEL_DECAY0_MOD];
        fl.frequency = fl.changed[QEL_FREQUENCY];
        fl.manual = fl.changed[QEL_MANUAL_F1] || fl.changed[QEL_MANUAL_F1 + 1] ||
                    fl.changed[QEL_MANUAL_F1 + 2] || fl.changed[QEL_MANUAL_F1 + 3];
        fl.imp_mod = fl.changed[QEL_IMP_MOD];
    }
    return raised;
}

// A strike latches the excitation values and lifts the damper: the decay jumps to its undamped
// value.
static void qel_strike(t_qel_reso_params *p, t_qel_reso_side *side, t_qel_flags *fl, double pitch)
{
    bool moved = false;
    for (int q = 0; q < QEL_EXCI_COUNT; ++q)
    {
        moved = moved || p->exci_requested[q] != p->exci_current[q];
        p->exci_current[q] = p->exci_requested[q];
    }
    for (int q = 0; q < 2; ++q)
    {
        moved = moved || p->low_cut_requested[q] != p->low_cut_current[q];
        p->low_cut_current[q] = p->low_cut_requested[q];
    }
    fl->excite = fl->excite || fl->modes || moved || p->exci_current[QEL_EXCI_MOD_V] != 0.0 ||
                 p->exci_current[QEL_EXCI_ERROR] > QEL_EXCI_JITTER_ON ||
                 p->exci_current[QEL_EXCI_MOD_K] != 0.0;
    if (fabs(p->last_used[QEL_IMP_MOD]) > 0.02)
        fl->imp_mod = true;
    if (fabs(side->pitch_term - pitch * p->last_used[QEL_FREQUENCY_MOD]) > 0.00079999997979030013)
        fl->frequency = true;
    side->decay_ramp.current = side->decay_ramp.target = (float)p->last_used[QEL_DECAY];
    side->decay_ramp.remaining = 0;
    fl->decay_marked = true;
}

// A release glides each decay whose damped factor is below 0.9 to its damped value in N steps.
static void qel_release(t_qel_resonator *x, const t_qel_block &b)
{
    for (int s = 0; s < 2; ++s)
    {
        const t_qel_reso_params *p = s == 0 ? &x->params_a : &x->params_b;
        t_smooth_var &ramp = (s == 0 ? x->side_a : x->side_b).decay_ramp;
        if (!((float)p->last_used[QEL_DECAY0_DAMPED] < QEL_DAMPED_LIMIT))
            continue;
        ramp.target = (float)(p->last_used[QEL_DECAY] * p->last_used[QEL_DECAY0_DAMPED]);
        ramp.remaining = b.damping_steps;
        ramp.increment = (ramp.target - ramp.current) * b.inv_damping_steps;
        if (b.damping_steps <= 0)
            ramp.snapToTarget();
    }
}

static bool qel_step_decay_ramps(t_qel_resonator *x, t_qel_flags f[2])
{
    if (x->side_a.decay_ramp.step())
        f[0].decay_marked = true;
    if (x->side_b.decay_ramp.step())
        f[1].decay_marked = true;
    x->ramp_countdown = QEL_CONTROL_STEP;
    return f[0].decay_marked || f[1].decay_marked;
}

// Whether the sample struck or stepped a decay ramp: what the damper raised for the update.
static bool qel_damper(t_qel_resonator *x, t_qel_flags f[2], bool high, float pitch_a,
                       float pitch_b, const t_qel_block &b)
{
    bool strike = false, release = false;
    int &state = x->damper_state;
    if (high)
    {
        strike = state >= 2;
        state = strike ? 0 : 1;
    }
    else
    {
        release = state <= 1;
        state = release ? 2 : 3;
    }
    if (strike)
    {
        qel_strike(&x->params_a, &x->side_a, &f[0], modal_finite(pitch_a));
        qel_strike(&x->params_b, &x->side_b, &f[1], modal_finite(pitch_b));
        return true;
    }
    if (release)
        qel_release(x, b);
    else if (x->ramp_countdown > 0)
    {
        --x->ramp_countdown;
        return false;
    }
    return qel_step_decay_ramps(x, f);
}

// The table of the requested geometry and quality; a tube starts from silent lines.
static void qel_rebuild(t_qel_reso_side *side, t_qel_reso_params *p)
{
    p->type_current = p->type_requested;
    p->quality_current = p->quality_requested;
    const int geometry = qel_geometry(p);
    const int n = qel_resonator_mode_count(geometry, p->quality_current);
    int points = side->grid_points;
    side->two_d = 0;
    switch (geometry)
    {
        case QEL_FREE_BAR:
            resonator_bar_table<double>(n, side->ratios, side->shapes, &points);
            break;
        case QEL_TUNED_BAR:
            resonator_tuned_bar_table<double>(n, side->ratios, side->shapes, &points);
            break;
        case QEL_CIRCULAR_MEMBRANE:
            qel_resonator_compute_circular_membrane_ratios(side->ratios, side->shapes, n, &points);
            break;
        case QEL_RECT_MEMBRANE:
        case QEL_RECT_PLATE:
            resonator_rect_table(geometry == QEL_RECT_PLATE ? RECT_PLATE : RECT_MEMBRANE, n,
                                 side->ratios, side->shapes, &points);
            side->two_d = 1;
            break;
        case QEL_TUBE_ODD:
        case QEL_TUBE_ALL:
            break;
        case QEL_MANUAL:
            resonator_string_table<double>(4, side->ratios, side->shapes, &points);
            for (int k = 0; k < 4; ++k)
                side->ratios[k] = p->last_used[QEL_MANUAL_F1 + k];
            break;
        default:
            resonator_string_table<double>(n, side->ratios, side->shapes, &points);
            break;
    }
    side->grid_points = points;
    qel_resonator_clear_side(side, p);
}

// The strike position, moved by velocity and pitch and spread at random, and the gains of the
// modes there.
static void qel_excite(t_qel_reso_side *side, const t_qel_reso_params *p, double velocity,
                       double pitch)
{
    const double x0 = p->exci_current[QEL_EXCI_X];
    const double mod_v = p->exci_current[QEL_EXCI_MOD_V];
    const double error = p->exci_current[QEL_EXCI_ERROR];
    double e = mod_v >= 0.0 ? x0 + velocity * mod_v * (0.5 - x0) : (1.0 + velocity * mod_v) * x0;
    e *= 1.0 + 0.25 * pitch * p->exci_current[QEL_EXCI_MOD_K];
    if (error > QEL_EXCI_JITTER_ON)
    {
        const double r1 = rand15(), r2 = rand15();
        e += sqrt(-2.0 * log(1.0 - r1 / 32768.0)) * error * e *
             cosf((float)(6.2831854820251465 * (1.0 - r2 / 32768.0)));
    }
    e = e < 0.0099999997764825821 ? 0.0099999997764825821
                                  : (e > 0.99000000953674316 ? 0.99000000953674316 : e);
    const int geometry = qel_geometry(p);
    resonator_rolloff_exci_gains(
        side->ratios, side->shapes, qel_resonator_mode_count(geometry, p->quality_current),
        side->grid_points, side->two_d != 0, p->low_cut_current[0], p->low_cut_current[1], e,
        0.89999997615814209 * e, side->exci_gain_ratio, side->exci_gain);
}

// A changed decay jumps the ramp to the decay in force: damped while the damper is down.
static void qel_jump_decay(t_qel_reso_side *side, const t_qel_reso_params *p, int damper_state)
{
    const double decay = p->last_used[QEL_DECAY];
    side->decay_ramp.current = side->decay_ramp.target =
        (float)(damper_state > 1 ? decay * p->last_used[QEL_DECAY0_DAMPED] : decay);
    side->decay_ramp.remaining = 0;
}

// Steps 3 to 11 of a sample: what the flags of the control step and the damper ask for.
static void qel_update(t_qel_resonator *x, t_qel_flags f[2], bool topologie_changed,
                       const double pitch[2], const double velocity[2], const t_qel_block &b)
{
    t_qel_reso_params *params[2] = {&x->params_a, &x->params_b};
    t_qel_reso_side *sides[2] = {&x->side_a, &x->side_b};
    if (topologie_changed)
    {
        x->topologie_current = x->topologie_requested;
        for (int s = 0; s < 2; ++s)
            qel_resonator_clear_side(sides[s], params[s]);
    }
    for (int s = 0; s < 2; ++s)
        if (f[s].modes)
        {
            qel_rebuild(sides[s], params[s]);
            x->force_w1 = x->force_w2 = 0.0;
            f[s].frequency = f[s].excite = true;
        }
    for (int s = 0; s < 2; ++s)
        if (qel_geometry(params[s]) == QEL_MANUAL && f[s].manual)
        {
            for (int k = 0; k < 4; ++k)
                sides[s]->ratios[k] = params[s]->last_used[QEL_MANUAL_F1 + k];
            f[s].frequency = true;
        }
    for (int s = 0; s < 2; ++s)
    {
        t_qel_flags &fl = f[s];
        if (fl.decay)
            qel_jump_decay(sides[s], params[s], x->damper_state);
        if (fl.excite)
        {
            qel_excite(sides[s], params[s], velocity[s], pitch[s]);
            if (s == 1 && x->topologie_current != QEL_COUPLED)
                for (int k = 0; k < sides[1]->active_modes; ++k)
                {
                    sides[1]->state_y1[k] /= sides[1]->exci_gain_ratio[k];
                    sides[1]->state_y2[k] /= sides[1]->exci_gain_ratio[k];
                }
        }
        const bool own = fl.frequency || fl.changed[QEL_FREQUENCY_MOD] || fl.decay ||
                         fl.decay_marked || fl.changed[QEL_TONE] || fl.changed[QEL_IMP_FREQ];
        const bool coupling = s == 1 && (f[0].changed[QEL_IMPEDANCE] || fl.changed[QEL_IMPEDANCE] ||
                                         fl.imp_mod || f[0].imp_mod);
        if (own || coupling)
            qel_resonator_coefficients(x, s == 1, pitch[s], fl.frequency, b);
    }
}

// The samples since the last update, rendered at once; the update that follows may change what
// they rest on.
typedef struct t_qel_run
{
    double force[QEL_RUN_LENGTH], mod[QEL_RUN_LENGTH], out[QEL_RUN_LENGTH];
    int start, count;
} t_qel_run;

static void qel_flush(t_qel_resonator *x, t_qel_run *run, float *out_1, float *out_2)
{
    if (run->count == 0)
        return;
    qel_resonator_render(x, run->force, run->mod, run->out, run->count);
    typedef double t_d4 __attribute__((vector_size(32)));
    typedef float t_f4 __attribute__((vector_size(16)));
    float *o1 = out_1 + run->start, *o2 = out_2 + run->start;
    int i = 0;
    for (; i + 4 <= run->count; i += 4)
    {
        t_d4 d;
        memcpy(&d, run->out + i, sizeof d);
        const t_f4 f = __builtin_convertvector(d, t_f4);
        memcpy(o1 + i, &f, sizeof f);
        memcpy(o2 + i, &f, sizeof f);
    }
    for (; i < run->count; ++i)
        o1[i] = o2[i] = (float)run->out[i];
    run->start += run->count;
    run->count = 0;
}

// The force filter's coefficients and memory for a block.
typedef struct t_qel_force
{
    double b0, k1, k2, a1, a2;
    double w1, w2;
} t_qel_force;

// The filtered force and the modulation of one sample join the run.
static inline void qel_push(t_qel_run *run, t_qel_force *f, float force_in, float mod)
{
    const double in = modal_finite(force_in);
    run->force[run->count] = f->b0 * in + f->k1 * f->w1 + f->k2 * f->w2;
    run->mod[run->count] = modal_finite(mod);
    ++run->count;
    const double w0 = in - f->a1 * f->w1 - f->a2 * f->w2;
    f->w2 = f->w1;
    f->w1 = w0;
}

// Whether the control steps and the decay-ramp steps would find nothing to do: every ramp stopped,
// no choice waiting to be taken.
static bool qel_idle(const t_qel_resonator *x)
{
    bool idle = x->topologie_current == x->topologie_requested;
    for (const t_qel_reso_params *p : {&x->params_a, &x->params_b})
        idle = idle && p->ramps_settled != 0 && p->type_current == p->type_requested &&
               p->quality_current == p->quality_requested;
    return idle && x->side_a.decay_ramp.remaining <= 0 && x->side_b.decay_ramp.remaining <= 0;
}

// How many samples from i on only count down: the damper stays on its side (held high, or low
// since its release), and no control step or decay-ramp step falls among them or the steps that
// do would find nothing.
static int qel_quiet_samples(const t_qel_resonator *x, const float *damper, int i, int end,
                             bool idle)
{
    const int steps =
        x->control_countdown < x->ramp_countdown ? x->control_countdown : x->ramp_countdown;
    if (!idle && i + steps < end)
        end = i + steps;
    const bool high = x->damper_state <= 1;
    int j = i;
    // Four samples at a time up to the group where the damper crosses: (double)d > 0.1 holds
    // exactly when d >= 0.1f, the least float above 0.1, and neither holds for NaN.
    const __m128 limit = _mm_set1_ps(0.1f);
    const int side = high ? 0xf : 0;
    for (; j + 4 <= end; j += 4)
        if (_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(damper + j), limit)) != side)
            break;
    while (j < end && ((double)damper[j] > 0.1) == high)
        ++j;
    return j - i;
}

// The countdowns after k quiet samples: each counts down to 0 and starts again at its step's
// length, 9 and 10.
static void qel_count_down(t_qel_resonator *x, int k)
{
    x->control_countdown =
        ((x->control_countdown - k) % QEL_CONTROL_STEP + QEL_CONTROL_STEP) % QEL_CONTROL_STEP;
    const int ramp_period = QEL_CONTROL_STEP + 1;
    x->ramp_countdown = ((x->ramp_countdown - k) % ramp_period + ramp_period) % ramp_period;
}

void qel_resonator_process(t_module *m, int n)
{
    t_qel_resonator *x = (t_qel_resonator *)m;
    if (x->params_dirty != 0)
        qel_take_parameters(x);
    t_qel_block b;
    b.sr = x->sample_rate;
    b.damping_steps = parameter_math::truncToInt((float)(0.1 * b.sr) * 0.02f);
    b.inv_damping_steps = 1.0f / (float)b.damping_steps;
    b.inv_sr = 1.0 / b.sr;
    b.two_pi_sr = 6.2831854820251465 / b.sr;
    const float *damper = module_input(m, 1), *force_in = module_input(m, 2);
    const float *pitch_a = module_input(m, 3), *mod_a = module_input(m, 4);
    const float *velocity_a = module_input(m, 5), *pitch_b = module_input(m, 6);
    const float *velocity_b = module_input(m, 8);
    float *out_1 = module_output(m, 1), *out_2 = module_output(m, 2);
    // Flags are cleared after each sample that raised any; most samples raise none, skip the
    // updates and join the run rendered at the next update or when the run is full.
    t_qel_flags f[2] = {};
    t_qel_run run;
    run.start = run.count = 0;
    t_qel_force force = {x->force_b0, x->force_k1, x->force_k2, x->force_a1,
                         x->force_a2, x->force_w1, x->force_w2};
    int i = 0;
    while (i < n)
    {
        const int room = QEL_RUN_LENGTH - run.count;
        const bool idle = qel_idle(x);
        const int quiet = qel_quiet_samples(x, damper, i, n - i < room ? n : i + room, idle);
        if (quiet > 0)
        {
            qel_count_down(x, quiet);
            x->damper_state = x->damper_state <= 1 ? 1 : 3;
            for (int j = i; j < i + quiet; ++j)
                qel_push(&run, &force, force_in[j], mod_a[j]);
            i += quiet;
            if (run.count == QEL_RUN_LENGTH)
                qel_flush(x, &run, out_1, out_2);
            continue;
        }
        bool raised = false, topologie_changed = false;
        if (x->control_countdown <= 0)
        {
            x->control_countdown = QEL_CONTROL_STEP - 1;
            raised = qel_control_step(x, f, &topologie_changed);
        }
        else
            --x->control_countdown;
        if (qel_damper(x, f, (double)damper[i] > 0.1, pitch_a[i], pitch_b[i], b))
            raised = true;
        if (raised)
        {
            qel_flush(x, &run, out_1, out_2);
            const double pitch[2] = {modal_finite(pitch_a[i]), modal_finite(pitch_b[i])};
            const double velocity[2] = {modal_finite(velocity_a[i]), modal_finite(velocity_b[i])};
            x->force_w1 = force.w1;
            x->force_w2 = force.w2;
            qel_update(x, f, topologie_changed, pitch, velocity, b);
            force.w1 = x->force_w1; // a table rebuild clears them
            force.w2 = x->force_w2;
            memset(f, 0, sizeof f);
        }
        qel_push(&run, &force, force_in[i], mod_a[i]);
        ++i;
        if (run.count == QEL_RUN_LENGTH)
            qel_flush(x, &run, out_1, out_2);
    }
    qel_flush(x, &run, out_1, out_2);
    x->force_w1 = force.w1;
    x->force_w2 = force.w2;
}
