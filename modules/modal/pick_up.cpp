// Magnetic pick-up: the input is the displacement h of a vibrating tine or string, the flux through
// the coil 1 / (b^2 + (a + h)^2) relative to its value at rest, with the coil offset a across the
// vibration and its distance b. Model 0 passes the flux change through a 70 Hz high-pass, model 1
// takes a velocity form from the rate of change of the displacement.
//   input: 1 displacement; output: 1 signal
#include "modular/QelGuiQueueWriter.h"
#include "modular/message.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/modal/creators.h"
#include "modules/modal/mallet_family.h"
#include "modules/modal/modal_finite.h"
#include "platform/text_scan.h"

#include <math.h>
#include <ostream>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum
{
    SYMMETRY_PARAM = 1,
    DISTANCE_PARAM = 2,
    AMP_IN_PARAM = 3,
    AMP_OUT_PARAM = 7,
    SATURATION_PARAM = 9,
    MODEL_PARAM = 20
};

typedef struct t_pick_up
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float a; // symmetry: rest offset from the coil axis
    float b; // distance to the coil
    float b_squared;
    float prev;        // model 0: previous relative flux; model 1: previous scaled input
    float dc_state;    // model 0's high-pass
    float dc_coef;     // from the creation rate
    float flux_offset; // 1 / (a^2 + b^2), the flux at rest
    float amp_in;      // linear
    float amp_out;     // linear
    float saturation;  // kept and reported only
    uint8_t model;     // 0 flux, 1 velocity
} t_pick_up;

// Places the coil; a place at which the flux at rest is infinite (a = b = 0) is refused.
static bool pick_up_place(t_pick_up *x, float a, float b)
{
    const float rest = a * a + b * b;
    if (!(rest > 0.0f) || !isfinite(rest))
        return false;
    x->a = a;
    x->b = b;
    x->b_squared = b * b;
    x->flux_offset = 1.0f / rest;
    return true;
}

// A flux that is infinite where the input meets the coil (b = 0, a + h = 0) gives 0 for that sample
// and leaves the filter as it was, so no infinity or NaN stays in it.
static void pick_up_process(t_module *m, int n)
{
    t_pick_up *x = (t_pick_up *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    const float a = x->a, b_squared = x->b_squared, amp_in = x->amp_in, amp_out = x->amp_out;
    float prev = x->prev;
    if (x->model == 0)
    {
        const float offset = x->flux_offset, coef = x->dc_coef;
        float dc = x->dc_state;
        for (int i = 0; i < n; ++i)
        {
            const float h = amp_in * modal_finite(in[i]);
            const float u = a + h;
            const float f = 1.0f / (b_squared + u * u) - offset;
            if (!isfinite(f))
            {
                out[i] = 0.0f;
                continue;
            }
            dc = dc + f - prev;
            if (fabs((double)dc) < 1e-9)
            {
                dc = 0.0f;
                out[i] = 0.0f;
            }
            else
            {
                dc = coef * dc;
                out[i] = amp_out * dc;
            }
            prev = f;
        }
        x->dc_state = dc;
    }
    else
    {
        const float scale = amp_out * x->sample_rate;
        for (int i = 0; i < n; ++i)
        {
            const float h = amp_in * modal_finite(in[i]);
            const float u = a + h;
            const float l = u * u + b_squared;
            const float y =
                scale * (h - prev) * u / ((311.23477f * l + 2651.3916f) * l - 392.7744f);
            out[i] = isfinite(y) ? y : 0.0f; // 0 where the denominator is
            prev = h;
        }
    }
    x->prev = prev;
}

// One sample, whatever the model, without the high-pass or any state.
static void pick_up_tick(t_module *m)
{
    t_pick_up *x = (t_pick_up *)m;
    const float u = x->a + x->amp_in * modal_finite(module_input(m, 1)[0]);
    const float y = x->amp_out * (1.0f / (u * u + x->b_squared) - x->flux_offset);
    module_output(m, 1)[0] = isfinite(y) ? y : 0.0f;
}

static int pick_up_set_parameter(t_module *m, t_message *message)
{
    t_pick_up *x = (t_pick_up *)m;
    float v = 0.0f;
    if (!message_midi_value(message, &v) || !isfinite(v))
        return 0;
    switch (message->id)
    {
        case SYMMETRY_PARAM:
            pick_up_place(x, (v - 64.0f) * 0.03125f, x->b);
            break;
        case DISTANCE_PARAM:
            pick_up_place(x, x->a, (192.0f - v) * 0.0078125f);
            break;
        case AMP_IN_PARAM:
            x->amp_in = powf(10.0f, (0.1875f * v - 30.0f) * 0.05f);
            break;
        case AMP_OUT_PARAM:
            x->amp_out = powf(10.0f, (0.234375f * v - 6.0f) * 0.05f);
            break;
        case SATURATION_PARAM:
            x->saturation = v * 0.00787401572f;
            break;
        case MODEL_PARAM:
            x->prev = x->dc_state = 0.0f;
            x->model = v > 0.0f ? 1 : 0;
            break;
        default:
            break;
    }
    return 0;
}

static int pick_up_get_parameter(t_module *m, int id, t_message *out)
{
    const t_pick_up *x = (const t_pick_up *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    double v = 0.0;
    switch (id)
    {
        case SYMMETRY_PARAM:
            v = (double)(32.0f * x->a + 64.4f);
            break;
        case DISTANCE_PARAM:
            v = floor((double)(192.4f - 128.0f * x->b));
            break;
        case AMP_IN_PARAM:
            v = (double)((20.0f * log10f(x->amp_in) + 30.0f) * 5.3333335f + 0.5f);
            break;
        case AMP_OUT_PARAM:
            v = (double)((20.0f * log10f(x->amp_out) + 6.0f) * 4.266667f + 0.5f);
            break;
        case SATURATION_PARAM:
            v = (double)(127.0f * x->saturation + 0.5f);
            break;
        case MODEL_PARAM:
            v = x->model;
            break;
        default:
            return 1;
    }
    out->value.i = mallet_report_value(v);
    return 0;
}

static int pick_up_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_pick_up *x = (const t_pick_up *)m;
    state_write_float(out, indent, " a           ", x->a);
    state_write_float(out, indent, " b           ", x->b);
    state_write_float(out, indent, " saturation  ", x->saturation);
    state_write_float(out, indent, " amp_in      ", x->amp_in);
    state_write_float(out, indent, " amp_out     ", x->amp_out);
    state_write_int(out, indent, " model       ", x->model);
    return 0;
}

// Values that are no finite number are ignored, as is an "a" or "b" that would put the coil where
// the flux at rest is infinite, and a rate that is not above 0.
static int pick_up_load_state(t_module *m, std::istream &in)
{
    t_pick_up *x = (t_pick_up *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        float v = 0.0f;
        if (!state_value_float(value, &v))
            continue;
        if (strcmp(name, "srate") == 0)
        {
            if (v > 0.0f)
                x->sample_rate = v;
        }
        else if (strcmp(name, "a") == 0)
            pick_up_place(x, v, x->b);
        else if (strcmp(name, "b") == 0)
            pick_up_place(x, x->a, v);
        else if (strcmp(name, "amp_in") == 0)
            x->amp_in = v;
        else if (strcmp(name, "amp_out") == 0)
            x->amp_out = v;
        else if (strcmp(name, "saturation") == 0)
            x->saturation = v;
        else if (strcmp(name, "model") == 0)
            x->model = (int)truncf(v) != 0 ? 1 : 0;
    }
    if (m->saved != 0 && m->listener != nullptr)
        for (int id : {SYMMETRY_PARAM, DISTANCE_PARAM, AMP_IN_PARAM, AMP_OUT_PARAM, MODEL_PARAM})
            m->listener->writeQueryResult(m, id);
    return 0;
}

// The high-pass keeps the corner of the creation rate; model 1's scale follows at once.
static void pick_up_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_pick_up *)m)->sample_rate = (float)rate;
}

t_module *create_pick_up(const char *text)
{
    float sample_rate = 0.0f, a = 0.0f, b = 0.0f, amp_in = 0.0f, amp_out = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %f %f %f %63s", &sample_rate, &buffer_size, &a, &b, &amp_in,
                  &amp_out, name) != 7 ||
        !(sample_rate > 0.0f) || !isfinite(sample_rate) || !isfinite(amp_in) || !isfinite(amp_out))
        return nullptr;
    t_pick_up *x = (t_pick_up *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    if (!pick_up_place(x, a, b)) // no coil where the flux at rest is infinite
    {
        free(x);
        return nullptr;
    }
    module_init(&x->module, 1, 1);
    x->module.tick = pick_up_tick;
    x->module.process = pick_up_process;
    x->module.set_parameter = pick_up_set_parameter;
    x->module.get_parameter = pick_up_get_parameter;
    x->module.save_state = pick_up_save_state;
    x->module.load_state = pick_up_load_state;
    x->module.set_sample_rate = pick_up_set_sample_rate;
    module_set_names(&x->module, "pick_up", name);
    x->sample_rate = sample_rate;
    x->amp_in = amp_in;
    x->amp_out = amp_out;
    x->saturation = 0.11f;
    x->dc_coef = 1.0f / (439.6f / sample_rate + 1.0f);
    return &x->module;
}
