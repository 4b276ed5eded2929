// One-pole low-pass (-6 dB per octave): y = k x + (1 - k) y[n-1], k = 2 pi cutoff / rate, which
// passes the input unchanged once k reaches 1. Input 1 the signal, output 1 the filtered signal.
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "parameters/parameter_math.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

typedef struct t_lowpass1
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float cutoff;   // Hz
    float gain;     // k, at most 1
    float feedback; // k - 1
    float y1;       // previous output
} t_lowpass1;

static void lowpass1_update(t_lowpass1 *x)
{
    const float k = x->cutoff * 6.2831855f / x->sample_rate;
    x->gain = k > 1.0f ? 1.0f : k;
    x->feedback = k > 1.0f ? 0.0f : k - 1.0f;
}

// A cutoff that is not positive and finite is not taken.
static void lowpass1_take_cutoff(t_lowpass1 *x, float cutoff)
{
    if (!(cutoff > 0.0f) || !isfinite(cutoff))
        return;
    x->cutoff = cutoff;
    lowpass1_update(x);
}

static void lowpass1_tick(t_module *m)
{
    t_lowpass1 *x = (t_lowpass1 *)m;
    float *out = module_output(m, 1);
    out[0] = module_input(m, 1)[0] * x->gain - out[0] * x->feedback;
}

static void lowpass1_process(t_module *m, int n)
{
    t_lowpass1 *x = (t_lowpass1 *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    const float k = x->gain, k1 = x->feedback;
    float y = x->y1;
    for (int i = 0; i < n; ++i)
    {
        y = k * in[i] - k1 * y;
        out[i] = y;
    }
    x->y1 = y;
}

static int lowpass1_set_parameter(t_module *m, t_message *message)
{
    if (message->id != 1 ||
        (message->kind != MESSAGE_MIDI_INT && message->kind != MESSAGE_MIDI_FLOAT))
        return 0;
    const double v =
        message->kind == MESSAGE_MIDI_INT ? (double)message->value.i : message->value.f;
    lowpass1_take_cutoff(
        (t_lowpass1 *)m,
        parameter_math::toFloat(exp((v * 0.07692307692307693 + 4.0) * 0.6931471824645996)));
    return 0;
}

static int lowpass1_get_parameter(t_module *m, int id, t_message *out)
{
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    if (id != 1)
        return 1;
    const double octaves = log(((t_lowpass1 *)m)->cutoff) * 1.442695;
    const int v = parameter_math::truncToInt(13.0 * (octaves - 4.0) + 0.5);
    out->value.i = v < 0 ? 0 : (v > 127 ? 127 : v);
    return 0;
}

static int lowpass1_save_state(t_module *m, std::ostream &out, const char *indent)
{
    state_write_float(out, indent, " cutoff       ", ((t_lowpass1 *)m)->cutoff);
    return 0;
}

static int lowpass1_load_state(t_module *m, std::istream &in)
{
    t_lowpass1 *x = (t_lowpass1 *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    float cutoff = 0.0f;
    while (state_read_pair(in, name, value))
        if (strcmp(name, "cutoff") == 0 && state_value_float(value, &cutoff))
            lowpass1_take_cutoff(x, cutoff);
    lowpass1_update(x);
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, 1);
    return 0;
}

static void lowpass1_set_sample_rate(t_module *m, int rate)
{
    t_lowpass1 *x = (t_lowpass1 *)m;
    if (rate <= 0)
        return;
    x->sample_rate = (float)rate;
    lowpass1_update(x);
}

t_module *create_lowpass1(const char *text)
{
    float rate = 0.0f, cutoff = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %63s", &rate, &buffer_size, &cutoff, name) != 4 ||
        !(rate > 0.0f) || !isfinite(rate) || !(cutoff > 0.0f) || !isfinite(cutoff))
        return nullptr;
    t_lowpass1 *x = (t_lowpass1 *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 1, 1);
    x->sample_rate = rate;
    x->cutoff = cutoff;
    lowpass1_update(x);
    x->module.tick = lowpass1_tick;
    x->module.process = lowpass1_process;
    x->module.set_parameter = lowpass1_set_parameter;
    x->module.get_parameter = lowpass1_get_parameter;
    x->module.save_state = lowpass1_save_state;
    x->module.load_state = lowpass1_load_state;
    x->module.set_sample_rate = lowpass1_set_sample_rate;
    module_set_names(&x->module, "lowpass1", name);
    return &x->module;
}
