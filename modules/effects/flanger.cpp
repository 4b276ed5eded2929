// Flanger: one line with feedback whose delay input 2 scales by 1 + modulation x input 2, mixed
// with the dry input by depth. Plain fields on MIDI-scale messages and its own state text.
//   input 1: audio; input 2: modulation; output 1: the flanged signal
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/dsp/tap_tracker.h"
#include "modules/effects/creators.h"
#include "modules/effects/cube_midi_scale.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Each input sample goes into the line, the tap reads the delayed signal, and feedback is then
// added to the cell just written, so echoes recirculate. The delay is kept in seconds and in
// samples, and creation, delay messages and state loading update the two together. Messages change
// the fields directly, without a ramp here; the tap tracker receives a fresh distance on every
// sample. Queries convert the fields back to MIDI numbers, while saved state holds the fields
// themselves.
enum
{
    DELAY = 1,
    FEEDBACK = 2,
    MODULATION = 3,
    DEPTH = 4,
    DELAY_MS = 5
};

// The two delay fields must agree: at 44,100 Hz a delay of 0.01 s is 441 samples, so base_delay is
// 440.5. The line starts silent because the block is zeroed.
typedef struct t_flanger
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float line[TAP_LINE_SIZE];
    float delay;      // seconds
    float base_delay; // samples: delay x rate - 0.5
    int32_t write;    // line index of the next input sample
    float feedback;
    float modulation; // depth of input 2's effect on the delay
    float depth;      // wet share of the output
    t_tap_tracker tap;
} t_flanger;

// Stays quiet unless the saved flag is set and a listener is attached.
static void flanger_report(t_module *m, int id)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

static void flanger_process(t_module *m, int n)
{
    t_flanger *x = (t_flanger *)m;
    const float *in = module_input(m, 1);
    const float *modulation = module_input(m, 2);
    float *out = module_output(m, 1);
    const t_three_point_weights *rows = three_point_weights();
    for (int i = 0; i < n; ++i)
    {
        const float dry = in[i];
        float mod = modulation[i];
        // Infinity minus itself is not a number, so the one comparison catches both cases.
        if (!(mod - mod == 0.0f))
            mod = 0.0f; // no number or infinite: none
        x->line[x->write] = dry;
        // A modulation below -1 / modulation would ask for a negative delay: it stops at 0.
        const double target = ((double)mod * (double)x->modulation + 1.0) * (double)x->base_delay;
        // With base_delay 100 and modulation 0.5, an input 2 of 1 asks for 150 samples, -1 for 50,
        // and -3 for -50, which becomes 0. The product is taken in double, where three finite
        // floats cannot overflow.
        const float y =
            tap_tracker_step(&x->tap, x->line, rows, target > 0.0 ? tap_tracker_hold(target) : 0.0);
        out[i] = y * x->depth + dry * (1.0f - x->depth);
        // Added after the tap has read, so the feedback is first heard on a later pass through the
        // line. The dry sample had to be stored before the read.
        x->line[x->write] += y * x->feedback;
        x->write = (x->write + 1) & TAP_LINE_MASK;
    }
}

static int flanger_set_parameter(t_module *m, t_message *message)
{
    t_flanger *x = (t_flanger *)m;
    if (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT)
        return 0;
    const float v = message->kind == MESSAGE_MIDI_INT ? (float)message->value.i : message->value.f;
    // Ignored, because a value that is not finite would reach the line through the feedback and
    // keep circulating.
    if (!isfinite(v))
        return 0;
    switch (message->id)
    {
        case DELAY:
            x->base_delay = cube_delay_samples(v);
            // Inverts base_delay = rate x delay - 0.5, then reports the milliseconds, which follow
            // from this message and cannot be set themselves.
            x->delay = (x->base_delay + 0.5f) / x->sample_rate;
            flanger_report(m, DELAY_MS);
            break;
        case FEEDBACK:
            // Divides by 128, so 127 gives 0.992 and the echoes still die away; depth divides by
            // 127, so 127 is fully wet.
            x->feedback = v * 0.0078125f;
            break;
        case MODULATION:
            x->modulation = cube_depth(v);
            break;
        case DEPTH:
            x->depth = v * 0.007874016f;
            break;
        default:
            break;
    }
    return 0;
}

// The message is filled in before the id is checked, so an unknown id returns 1 with a value of 0.
// The scales 128 and 127 must match those in flanger_set_parameter.
static int flanger_get_parameter(t_module *m, int id, t_message *out)
{
    const t_flanger *x = (const t_flanger *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    switch (id)
    {
        case DELAY:
            out->value.i = cube_delay_midi(x->base_delay);
            return 0;
        case FEEDBACK:
            out->value.i = scaled_midi(x->feedback, 128.0f, 0.5f);
            return 0;
        case MODULATION:
            out->value.i = cube_depth_midi(x->modulation);
            return 0;
        case DEPTH:
            out->value.i = scaled_midi(x->depth, 127.0f, 0.5f);
            return 0;
        case DELAY_MS:
            out->value.i = scaled_midi(x->delay, 1000.0f, 0.0f);
            return 0;
        default:
            return 1;
    }
}

static int flanger_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_flanger *x = (const t_flanger *)m;
    state_write_float(out, indent, " delay          ", x->delay);
    state_write_float(out, indent, " sample_fdelay  ", x->base_delay);
    state_write_int(out, indent, " sample_idelay  ", x->tap.whole);
    state_write_float(out, indent, " feedback       ", x->feedback);
    state_write_float(out, indent, " modulation     ", x->modulation);
    state_write_float(out, indent, " depth          ", x->depth);
    return 0;
}

// The sample counts in the saved text are passed over: base_delay is worked out again from the
// seconds at the present rate, so the delay time survives a change of rate.
static int flanger_load_state(t_module *m, std::istream &in)
{
    t_flanger *x = (t_flanger *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        if (strcmp(name, "delay") == 0 && state_value_float(value, &x->delay))
            x->base_delay = x->sample_rate * x->delay - 0.5f;
        else if (strcmp(name, "feedback") == 0)
            state_value_float(value, &x->feedback);
        else if (strcmp(name, "modulation") == 0)
            state_value_float(value, &x->modulation);
        else if (strcmp(name, "depth") == 0)
            state_value_float(value, &x->depth);
    }
    for (int id : {DELAY, FEEDBACK, MODULATION, DEPTH, DELAY_MS})
        flanger_report(m, id);
    return 0;
}

// A rate of zero or less is ignored, since the delay message divides by the rate.
static void flanger_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_flanger *)m)->sample_rate = (float)rate;
}

t_module *create_flanger(const char *text)
{
    float rate = 0.0f, delay = 0.0f, feedback = 0.0f, modulation = 0.0f, depth = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All seven fields are required, and the negated comparison also rejects a rate that is not a
    // number. The name is limited to 63 characters to leave room for its terminator.
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %f %f %63s", &rate, &buffer_size, &delay, &feedback,
                  &modulation, &depth, name) != 7 ||
        !(rate > 0.0f) || !isfinite(rate) || !isfinite(delay) || !isfinite(feedback) ||
        !isfinite(modulation) || !isfinite(depth))
        return nullptr;
    t_flanger *x = (t_flanger *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 1);
    x->module.process = flanger_process;
    x->module.set_parameter = flanger_set_parameter;
    x->module.get_parameter = flanger_get_parameter;
    x->module.save_state = flanger_save_state;
    x->module.load_state = flanger_load_state;
    x->module.set_sample_rate = flanger_set_sample_rate;
    module_set_names(&x->module, "flanger", name);
    x->sample_rate = rate;
    x->delay = delay;
    x->feedback = feedback;
    x->modulation = modulation;
    x->depth = depth;
    x->base_delay = rate * delay - 0.5f;
    const double held = tap_tracker_hold(x->base_delay);
    // Writing starts one whole delay into the line: a held delay of 440.5 gives index 440, so the
    // cell 440 samples back is index 0. The tap is placed afterwards because it needs this index.
    x->write = (int32_t)((unsigned)(int)floor(held) & TAP_LINE_MASK);
    tap_tracker_place(&x->tap, held, x->write);
    return &x->module;
}
