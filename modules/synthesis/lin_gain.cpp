// Ranged linear gain: the input times a gain that maps the MIDI scale linearly onto the creation
// text's minimum to maximum, gliding over 250 samples. Ratio and granularity are kept, saved and
// reported, and change nothing in the signal.
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/dsp/smooth_var.h"
#include "modules/synthesis/creators.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#define LIN_GAIN_RAMP_LENGTH 250 // samples

enum
{
    GAIN_PARAM = 1,
    RATIO_PARAM = 2,
    GRANULARITY_PARAM = 3
};

typedef struct t_lin_gain
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text; not used
    float step;        // gain per MIDI step: (maximum - minimum) / 127
    float minimum;     // gain at MIDI 0
    float ratio;       // 0 to 1
    float granularity; // 0 to 1
    t_smooth_var gain;
} t_lin_gain;

static void lin_gain_tick(t_module *m)
{
    t_lin_gain *x = (t_lin_gain *)m;
    x->gain.step();
    module_output(m, 1)[0] = x->gain.current * module_input(m, 1)[0];
}

static void lin_gain_process(t_module *m, int n)
{
    t_lin_gain *x = (t_lin_gain *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    int i = 0;
    for (; i < n && x->gain.remaining > 0; ++i)
    {
        x->gain.step();
        out[i] = x->gain.current * in[i];
    }
    const float gain = x->gain.current;
    for (; i < n; ++i)
        out[i] = gain * in[i];
}

static void lin_gain_reset(t_module *m)
{
    ((t_lin_gain *)m)->gain.snapToTarget();
}

// Messages of kinds other than the two MIDI scales count as 0. A value that is no finite number
// is not taken: it would hold the gain or a setting at infinity or NaN.
static int lin_gain_set_parameter(t_module *m, t_message *message)
{
    t_lin_gain *x = (t_lin_gain *)m;
    float v = 0.0f;
    message_midi_value(message, &v);
    const float gain = v * x->step + x->minimum;
    switch (message->id)
    {
        case GAIN_PARAM:
            if (isfinite(gain))
                x->gain.rampTo(gain);
            break;
        case RATIO_PARAM:
            if (isfinite(v))
                x->ratio = v * 0.007874016f;
            break;
        case GRANULARITY_PARAM:
            if (isfinite(v))
                x->granularity = v * 0.007874016f;
            break;
        default:
            break;
    }
    return 0;
}

// Truncated into 0 to 127; no number gives 0.
static int lin_gain_face(double face)
{
    return face >= 127.0 ? 127 : (face >= 0.0 ? (int)face : 0);
}

static int lin_gain_get_parameter(t_module *m, int id, t_message *out)
{
    const t_lin_gain *x = (const t_lin_gain *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    switch (id)
    {
        case GAIN_PARAM:
            // A range of width 0 has no steps to count: the answer stays 0.
            if (x->step != 0.0f)
                out->value.i = lin_gain_face(((double)x->gain.target - x->minimum) / x->step + 0.4);
            return 0;
        case RATIO_PARAM:
            out->value.i = lin_gain_face(127.0 * x->ratio + 0.4);
            return 0;
        case GRANULARITY_PARAM:
            out->value.i = lin_gain_face(127.0 * x->granularity + 0.4);
            return 0;
        default:
            return 1;
    }
}

static int lin_gain_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_lin_gain *x = (const t_lin_gain *)m;
    state_write_float(out, indent, " gain         ", x->gain.target);
    state_write_float(out, indent, " ratio        ", x->ratio);
    state_write_float(out, indent, " granularity  ", x->granularity);
    return 0;
}

static int lin_gain_load_state(t_module *m, std::istream &in)
{
    t_lin_gain *x = (t_lin_gain *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float v = 0.0f; // a malformed number reads as 0
        state_value_float(value, &v);
        if (strcmp(name, "gain") == 0 || strcmp(name, "amplitude") == 0)
            x->gain.rampTo(v);
        else if (strcmp(name, "ratio") == 0)
            x->ratio = v;
        else if (strcmp(name, "granularity") == 0)
            x->granularity = v;
    }
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, GAIN_PARAM);
    return 0;
}

t_module *create_lin_gain(const char *text)
{
    float sample_rate = 0.0f, minimum = 0.0f, maximum = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %f %f %63s", &sample_rate, &buffer_size, &minimum,
                                     &maximum, name) != 5)
        return nullptr;
    t_lin_gain *x = (t_lin_gain *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 1, 1);
    x->sample_rate = sample_rate;
    x->step = (maximum - minimum) * 0.007874016f;
    x->minimum = minimum;
    x->ratio = 0.2356f;
    x->granularity = 0.1204f;
    x->gain.rampLength = LIN_GAIN_RAMP_LENGTH;
    x->module.tick = lin_gain_tick;
    x->module.process = lin_gain_process;
    x->module.reset = lin_gain_reset;
    x->module.set_parameter = lin_gain_set_parameter;
    x->module.get_parameter = lin_gain_get_parameter;
    x->module.save_state = lin_gain_save_state;
    x->module.load_state = lin_gain_load_state;
    module_set_names(&x->module, "lin_gain", name);
    return &x->module;
}
