// Smoothed gains "gain", "gain2", "gain3" and "gain4": one to four channels, channel k scaling
// input k into output k by its own amplitude (0 to 2), which glides linearly over 250 samples to
// each new value. A fresh module is silent until an amplitude is set.
#include "modular/QelGuiQueueWriter.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modular/wires.h"
#include "modules/dsp/smooth_var.h"
#include "modules/synthesis/creators.h"
#include "platform/text_scan.h"

#include <ctype.h>
#include <iomanip>
#include <istream>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#define GAIN_MAX_CHANNELS 4
#define GAIN_RAMP_LENGTH  250 // samples

typedef struct t_gain
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text; not used
    t_smooth_var amplitude[GAIN_MAX_CHANNELS]; // as many in use as the module has channels
} t_gain;

// Labels of the state lines, 13 characters, and the names they are read back by.
static const char *const gain_fields[GAIN_MAX_CHANNELS] = {"amplitude    ", "amplitude2   ",
                                                           "amplitude3   ", "amplitude4   "};
static const char *const gain_names[GAIN_MAX_CHANNELS] = {"amplitude", "amplitude2", "amplitude3",
                                                          "amplitude4"};

static int gain_channels(const t_module *m)
{
    return m->num_outputs;
}

static void gain_tick(t_module *m)
{
    t_gain *x = (t_gain *)m;
    for (int k = 0; k < gain_channels(m); ++k)
    {
        x->amplitude[k].step();
        module_output(m, k + 1)[0] = x->amplitude[k].current * module_input(m, k + 1)[0] + 1e-22f;
    }
}

// Channel by channel: the glide's samples one by one, then a plain loop at the settled amplitude.
// Channel k reads input k and writes output k at the same index only, so whole-channel passes give
// what sample-by-sample passes give, whichever buffers are shared.
static void gain_process(t_module *m, int n)
{
    t_gain *x = (t_gain *)m;
    for (int k = 0; k < gain_channels(m); ++k)
    {
        t_smooth_var *ramp = &x->amplitude[k];
        const float *in = module_input(m, k + 1);
        float *out = module_output(m, k + 1);
        int i = 0;
        for (; i < n && ramp->remaining > 0; ++i)
        {
            ramp->step();
            out[i] = ramp->current * in[i] + 1e-22f; // keeps a decaying output out of denormals
        }
        const float amplitude = ramp->current;
        for (; i < n; ++i)
            out[i] = amplitude * in[i] + 1e-22f;
    }
}

// An amplitude that is not a finite number is not taken: it would hold the output at infinity,
// or at NaN wherever the input is 0.
static void gain_retarget(t_smooth_var *ramp, float target)
{
    if (isfinite(target))
        ramp->rampTo(target);
}

// Id 2k - 1 sets channel k's amplitude, 2 (v / 127)^2; id 2k glides it to unity.
static int gain_set_parameter(t_module *m, t_message *message)
{
    t_gain *x = (t_gain *)m;
    float v = 0.0f;
    if (!message_midi_value(message, &v))
        return 0;
    const int id = message->id;
    if (id < 1 || id > 2 * gain_channels(m))
        return 0;
    t_smooth_var *ramp = &x->amplitude[(id - 1) / 2];
    gain_retarget(ramp, id % 2 == 1 ? v * v * 0.00012400025f : 1.0f);
    return 0;
}

static int gain_get_parameter(t_module *m, int id, t_message *out)
{
    const t_gain *x = (const t_gain *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->module = m->index;
    out->value.i = 0;
    if (id < 1 || id > 2 * gain_channels(m) || id % 2 == 0)
        return 1;
    const double face = sqrt((double)x->amplitude[(id - 1) / 2].target * 0.5) * 127.0 + 0.5;
    // Clamped before the conversion: a negative loaded amplitude has no root.
    out->value.i = face >= 127.0 ? 127 : (face >= 0.0 ? (int)face : 0);
    return 0;
}

static int gain_save_state(t_module *m, std::ostream &out, const char *indent)
{
    const t_gain *x = (const t_gain *)m;
    for (int k = 0; k < gain_channels(m); ++k)
        state_write_float(out, indent, gain_fields[k], x->amplitude[k].target);
    return 0;
}

// A malformed number reads as 0.
static float gain_state_number(const char *token)
{
    float v = 0.0f;
    state_value_float(token, &v);
    return v;
}

// The older layout: bare numbers, one per channel in channel order, gliding to each. The block's
// end is looked for before every number, so a block one value short leaves the missing channels
// as they were instead of taking the closing brace for a number.
static void gain_read_numbers(t_gain *x, std::istream &in)
{
    char token[STATE_TOKEN_SIZE];
    int k = 0;
    while (!state_at_block_end(in) && in >> std::setw(STATE_TOKEN_SIZE) >> token)
    {
        gain_retarget(&x->amplitude[k], gain_state_number(token));
        k = (k + 1) % gain_channels(&x->module);
    }
}

// Named lines set the amplitudes at once, without a glide.
static void gain_read_names(t_gain *x, std::istream &in)
{
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
        for (int k = 0; k < gain_channels(&x->module); ++k)
            if (strcmp(name, gain_names[k]) == 0)
            {
                t_smooth_var *ramp = &x->amplitude[k];
                ramp->current = ramp->target = gain_state_number(value);
                ramp->remaining = 0;
                ramp->rampLength = GAIN_RAMP_LENGTH;
            }
}

static int gain_load_state(t_module *m, std::istream &in)
{
    t_gain *x = (t_gain *)m;
    in >> std::ws;
    if (isdigit(in.peek()))
        gain_read_numbers(x, in);
    else
        gain_read_names(x, in);
    if (m->saved != 0 && m->listener != nullptr)
        for (int k = 0; k < gain_channels(m); ++k)
            m->listener->writeQueryResult(m, 2 * k + 1);
    return 0;
}

static t_module *gain_create(const char *text, int channels, const char *type_name)
{
    float sample_rate = 0.0f;
    int buffer_size = 0, unused = 0;
    char name[64];
    if (text == nullptr)
        return nullptr;
    if (text_scan(text, "%f %d %d %63s", &sample_rate, &buffer_size, &unused, name) != 4 &&
        text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_gain *x = (t_gain *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, channels, channels);
    x->sample_rate = sample_rate;
    x->module.tick = gain_tick;
    x->module.process = gain_process;
    x->module.set_parameter = gain_set_parameter;
    x->module.get_parameter = gain_get_parameter;
    x->module.save_state = gain_save_state;
    x->module.load_state = gain_load_state;
    for (t_smooth_var &ramp : x->amplitude)
        ramp.rampLength = GAIN_RAMP_LENGTH;
    module_set_names(&x->module, type_name, name);
    return &x->module;
}

t_module *create_gain(const char *text)
{
    return gain_create(text, 1, "gain");
}

t_module *create_gain2(const char *text)
{
    return gain_create(text, 2, "gain2");
}

t_module *create_gain3(const char *text)
{
    return gain_create(text, 3, "gain3");
}

t_module *create_gain4(const char *text)
{
    return gain_create(text, 4, "gain4");
}
