// Mono flanger: one line with feedback whose delay input 2 scales (D x (1 + depth x modulation)),
// mixed with the dry input at equal power. All four parameters take auto-modulation.
//   input 1: audio; input 2: modulation, nominally -1 to 1; output 1: the flanged signal
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/signals.h"
#include "modules/dsp/fast_exp2.h"
#include "modules/dsp/tap_tracker.h"
#include "modules/dsp/zeroed_block.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"
#include "modules/effects/qel_ramped_value.h"
#include "parameters/ModulatableParameter.h"
#include "parameters/Parameter_T.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Delays the input on a ring line and adds the delayed tap back into the line and the output. A
// parameter change only raises flags; the next process call turns them into ramp targets, and a
// control tick inside the sample loop steps the ramps and derives the base delay and the dry and
// wet gains. Within a sample the order is fixed: write the input, read the tap, mix, add the
// feedback, advance. Creation sets the flags so that the first block snaps to the parameter
// values.
#define QEL_FLANGER_START_MS 1.2f
// An auto-modulated delay is not held to its range, only kept a finite number of milliseconds.
#define QEL_FLANGER_MAX_MS 1.0e6f
#define DELAY_REPORT       5

typedef ModulatableParameter<Parameter_T<ExponentialDriver, ParameterFloatValue>> t_exp_modulatable;
typedef ModulatableParameter<Parameter_T<LinearDriver, ParameterFloatValue>> t_linear_modulatable;

// Three layers of value: the parameters hold what was set, the ramps glide towards it, and
// base_delay, dry and wet are derived from the ramps, after creation only in qel_flanger_tick.
typedef struct t_qel_flanger
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    t_exp_modulatable delay; // milliseconds
    t_qel_ramped_value delay_ramp;
    t_linear_modulatable feedback;
    t_qel_ramped_value feedback_ramp;
    t_linear_modulatable depth;
    t_qel_ramped_value depth_ramp;
    t_linear_modulatable mix;
    t_qel_ramped_value mix_ramp;
    t_zeroed_block lines; // the line; marks what the process wrote
    float *line;          // TAP_LINE_SIZE floats
    float base_delay;     // D, samples
    t_tap_tracker tap;
    int32_t write;
    float dry, wet;
    int32_t reported; // tenths of a millisecond last reported
    // dirty asks for a reread at the next block, snap makes that reread skip the glide, and force
    // makes the next tick derive everything even if no value moved.
    uint8_t dirty, snap, force;
    int32_t countdown;
} t_qel_flanger;

// Turns the parameters into ramp targets, at most once per block and only after a change.
// Auto-modulation multiplies the delay but is added to the other three.
static void qel_flanger_reread(t_qel_flanger *x)
{
    if (x->dirty == 0)
        return;
    const bool snap = x->snap != 0;
    const float delay = x->delay.getValue() * fast_exp2(x->delay.autoModulator.getValue());
    qel_ramped_retarget(&x->delay_ramp, qel_clamp(delay, 0.0f, QEL_FLANGER_MAX_MS), snap);
    // The ceiling of 0.95 keeps the loop gain below 1, so repeats die away even when
    // auto-modulation pushes the sum higher.
    qel_ramped_retarget(
        &x->feedback_ramp,
        qel_clamp(x->feedback.getValue() + x->feedback.autoModulator.getValue(), 0.0f, 0.95f),
        snap);
    qel_ramped_retarget(&x->depth_ramp,
                        qel_clamp(x->depth.getValue() + x->depth.autoModulator.getValue(), 0, 1),
                        snap);
    qel_ramped_retarget(&x->mix_ramp,
                        qel_clamp(x->mix.getValue() + x->mix.autoModulator.getValue(), 0, 1), snap);
    // Makes the first sample of this block tick; otherwise the old values would stay in use for up
    // to 9 more samples.
    if (snap)
        x->countdown = 0;
    x->dirty = x->snap = 0;
}

// Steps all four ramps, then recomputes only what depends on a moved one. Feedback and depth need
// no derived value, so their results are ignored.
static void qel_flanger_tick(t_qel_flanger *x)
{
    const bool force = x->force != 0;
    const bool delay = qel_ramped_tick(&x->delay_ramp, force);
    qel_ramped_tick(&x->feedback_ramp, force);
    const bool mix = qel_ramped_tick(&x->mix_ramp, force);
    qel_ramped_tick(&x->depth_ramp, force);
    x->force = 0;
    if (delay)
    {
        // Truncated, not rounded: 1.27 ms reports 12. Comparing whole tenths keeps a glide from
        // sending a message at each tick.
        const int tenths = parameter_math::truncToInt(x->delay_ramp.used * 10.0f);
        if (tenths != x->reported)
        {
            x->reported = tenths;
            t_module *m = &x->module;
            if (m->saved != 0 && m->listener != nullptr)
                m->listener->writeInt(m, DELAY_REPORT, tenths);
        }
        // Milliseconds to samples, less half a sample: 1.2 ms at 48 kHz gives 57.6 - 0.5 = 57.1. A
        // delay of 0 gives -0.5, which the clamp in the sample loop lifts to 2.
        x->base_delay = x->sample_rate * 0.001f * x->delay_ramp.used - 0.5f;
    }
    if (mix)
    {
        // A quarter turn over the mix range: 0 gives dry 1 and wet 0, 0.5 gives about 0.707 for
        // both, so the squares sum to 1.
        x->dry = cosf(x->mix_ramp.used * 1.5707964f);
        x->wet = sinf(x->mix_ramp.used * 1.5707964f);
    }
}

static void qel_flanger_process(t_module *m, int n)
{
    t_qel_flanger *x = (t_qel_flanger *)m;
    qel_flanger_reread(x);
    const float *in = module_input(m, 1);
    const float *modulation = module_input(m, 2);
    float *out = module_output(m, 1);
    const t_three_point_weights *rows = three_point_weights();
    // Must come before the loop, while write still points at the first of the n slots about to be
    // filled.
    written_pages_mark_ring(&x->lines.written, 0, TAP_LINE_SIZE, (size_t)x->write, (size_t)n);
    for (int i = 0; i < n; ++i)
    {
        if (x->countdown <= 0)
        {
            x->countdown = QEL_CONTROL_PERIOD;
            qel_flanger_tick(x);
        }
        else
            --x->countdown;
        const float dry = in[i];
        float mod = modulation[i];
        if (!(mod - mod == 0.0f))
            mod = 0.0f; // no number or infinite: none
        // Stored without feedback first, since the tap is read before its own contribution can be
        // added to this slot.
        x->line[x->write] = dry;
        // With D = 57.1, depth 0.5 and modulation -1 this is 28.55 samples. Modulation may exceed
        // its nominal range, so the sum is clamped, not the input.
        const float e = x->base_delay + mod * x->depth_ramp.used * x->base_delay;
        const float tap = tap_tracker_step(&x->tap, x->line, rows, qel_clamp(e, 2.0f, 8189.0f));
        out[i] = dry * x->dry + x->wet * tap;
        x->line[x->write] += x->feedback_ramp.used * tap;
        x->write = (x->write + 1) & TAP_LINE_MASK;
    }
}

// Silences the line and snaps the ramps at the next block, ending any glide. The write position
// stays where it is.
static void qel_flanger_reset(t_module *m)
{
    t_qel_flanger *x = (t_qel_flanger *)m;
    zeroed_block_clear(&x->lines);
    tap_tracker_clear(&x->tap);
    x->dirty = x->snap = 1;
}

// The id is ignored because a reread covers all four parameters. Once a loaded value has set snap,
// a later ordinary change before the next block does not clear it.
static void qel_flanger_parameter_changed(t_module *m, int, intptr_t how)
{
    t_qel_flanger *x = (t_qel_flanger *)m;
    x->dirty = 1;
    if (how == PARAMETER_LOADED)
        x->snap = 1;
}

// Releases only what the block owns; the block itself is left to the engine.
static void qel_flanger_destroy(t_module *m)
{
    t_qel_flanger *x = (t_qel_flanger *)m;
    destroy_members(&x->delay, &x->feedback, &x->depth, &x->mix);
    zeroed_block_free(&x->lines);
}

t_module *create_qel_flanger(const char *text)
{
    float sample_rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &sample_rate, name))
        return nullptr;
    t_qel_flanger *x = (t_qel_flanger *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    float **const line[] = {&x->line};
    // Done before the parameters are constructed, so a failure here has only the block to free.
    if (!zeroed_block_init_lines(&x->lines, TAP_LINE_SIZE, line, 1))
    {
        free(x);
        return nullptr;
    }
    // calloc runs no constructors, so the parameters must be constructed before init is called on
    // them.
    construct_members(&x->delay, &x->feedback, &x->depth, &x->mix);
    module_init(&x->module, 2, 1);
    x->module.destroy = qel_flanger_destroy;
    x->module.process = qel_flanger_process;
    x->module.reset = qel_flanger_reset;
    x->module.parameter_changed = qel_flanger_parameter_changed;
    module_set_names(&x->module, "qel_flanger", name);
    x->sample_rate = sample_rate;
    x->delay.init(1, 0.2f, 5.0f, 1.0f, "delay", 1);
    x->feedback.init(2, 0.0f, 0.95f, 0.0f, "feedback", 1);
    x->depth.init(3, 0.0f, 1.0f, 0.0f, "depth", 1);
    x->mix.init(4, 0.0f, 1.0f, 0.0f, "mix", 1);
    Parameter *const order[] = {&x->delay, &x->feedback, &x->depth, &x->mix};
    for (Parameter *p : order)
        module_add_parameter(&x->module, p, 0);
    t_qel_ramped_value *ramps[] = {&x->delay_ramp, &x->feedback_ramp, &x->depth_ramp, &x->mix_ramp};
    for (t_qel_ramped_value *r : ramps)
        r->ramp.rampLength = QEL_RAMP_STEPS;
    x->delay_ramp.used = QEL_FLANGER_START_MS;
    x->base_delay = 0.0012f * sample_rate - 0.5f;
    // At 48 kHz writing starts at slot 57, about one base delay ahead of slot 0.
    x->write = (int32_t)((unsigned)parameter_math::truncToInt(x->base_delay) & TAP_LINE_MASK);
    tap_tracker_place(&x->tap, x->base_delay, x->write);
    // force matters for a mix of 0: it equals the zeroed value in use, so without force the tick
    // would see no move and dry would stay 0, muting the output.
    x->dirty = x->snap = x->force = 1;
    return &x->module;
}
