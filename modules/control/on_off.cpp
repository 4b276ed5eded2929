// Click-free mute switches of one to four channels ("on_off", "on_off2" to "on_off4"): input k
// passes to output k while channel k is on, with a 250-step linear gain ramp at each switch.
// Switch ids 1..k; the read-only indicator ids mirror them (2 for "on_off", 3-4 for "on_off2",
// 5.. for the larger ones).
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modular/wires.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <iomanip>
#include <istream>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#define SWITCH_RAMP_LENGTH  250 // samples, or steps on the block path of the larger types
#define SWITCH_MAX_CHANNELS 4

typedef struct t_switch_channel
{
    float gain;      // applied to the input while a ramp runs
    float target;    // 0 or 1 after a switch; a loaded value otherwise
    float increment; // per ramp step
    int remaining;   // ramp steps left
    int ramp_length; // steps of a ramp; 0 jumps
} t_switch_channel;

typedef struct t_on_off
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text or set_sample_rate
    int channels;      // 1 to 4
    t_switch_channel channel[SWITCH_MAX_CHANNELS];
} t_on_off;

static void channel_switch(t_switch_channel *c, float target)
{
    c->target = target;
    if (c->gain == target)
        c->remaining = 0;
    else if (c->ramp_length <= 0)
    {
        c->gain = target;
        c->remaining = 0;
    }
    else
    {
        c->remaining = c->ramp_length;
        c->increment = (target - c->gain) / (float)c->ramp_length;
    }
}

// The last step lands on the target exactly.
static inline void channel_step(t_switch_channel *c)
{
    if (c->remaining == 1)
    {
        c->gain = c->target;
        c->remaining = 0;
    }
    else if (c->remaining > 1)
    {
        --c->remaining;
        c->gain += c->increment;
    }
}

static void channel_set(t_switch_channel *c, float value)
{
    c->gain = c->target = value;
    c->remaining = 0;
    c->ramp_length = SWITCH_RAMP_LENGTH;
}

static inline bool channel_on(const t_switch_channel *c)
{
    return c->target > 0.1f;
}

// Without a ramp a channel is either silent or a plain copy.
static void channel_steady(const t_switch_channel *c, const float *in, float *out, int n)
{
    if (c->gain < 0.1f)
        memset(out, 0, (size_t)n * sizeof(float));
    else if (in != out)
        memmove(out, in, (size_t)n * sizeof(float));
}

static int indicator_offset(const t_on_off *x)
{
    return x->channels == 1 ? 1 : (x->channels == 2 ? 2 : 4);
}

// The channel (0-based) a switch or indicator id addresses; -1 for other ids.
static int channel_of(const t_on_off *x, int id)
{
    if (id >= 1 && id <= x->channels)
        return id - 1;
    const int k = id - indicator_offset(x);
    return k >= 1 && k <= x->channels ? k - 1 : -1;
}

static void on_off_tick(t_module *m)
{
    t_on_off *x = (t_on_off *)m;
    for (int k = 0; k < x->channels; ++k)
    {
        t_switch_channel *c = &x->channel[k];
        const float in = module_input(m, k + 1)[0];
        float *out = module_output(m, k + 1);
        if (c->remaining > 0)
        {
            channel_step(c);
            out[0] = c->gain * in;
        }
        else
            out[0] = c->gain < 0.1f ? 0.0f : in;
    }
}

// One extra ramp step at the start of every block, then one per sample.
static void on_off_process(t_module *m, int n)
{
    t_switch_channel *c = &((t_on_off *)m)->channel[0];
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    if (n <= 0)
        return;
    if (c->remaining <= 0)
    {
        channel_steady(c, in, out, n);
        return;
    }
    channel_step(c);
    for (int i = 0; i < n; ++i)
    {
        out[i] = c->gain * in[i];
        channel_step(c);
    }
}

// Two ramp steps per sample around the product, one when a single step is left.
static void on_off_multi_process(t_module *m, int n)
{
    t_on_off *x = (t_on_off *)m;
    if (n <= 0)
        return;
    for (int k = 0; k < x->channels; ++k)
    {
        t_switch_channel *c = &x->channel[k];
        const float *in = module_input(m, k + 1);
        float *out = module_output(m, k + 1);
        if (c->remaining <= 0)
        {
            channel_steady(c, in, out, n);
            continue;
        }
        for (int i = 0; i < n; ++i)
        {
            if (c->remaining <= 0)
                out[i] = c->gain < 0.1f ? 0.0f : in[i];
            else if (c->remaining == 1)
            {
                channel_step(c);
                out[i] = c->gain * in[i];
            }
            else
            {
                channel_step(c);
                out[i] = c->gain * in[i];
                channel_step(c);
            }
        }
    }
}

static void post_query(t_module *m, int id)
{
    if (m->listener != nullptr)
        m->listener->writeQueryResult(m, id);
}

static int on_off_set_parameter(t_module *m, t_message *message)
{
    t_on_off *x = (t_on_off *)m;
    if (message == nullptr || message->id < 1 || message->id > x->channels)
        return 0;
    bool on = false; // other kinds count as 0
    if (message->kind == MESSAGE_MIDI_INT)
        on = message->value.i != 0;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        on = fabsf(message->value.f) >= 1.0f; // non-zero once truncated toward zero
    const int k = message->id - 1;
    channel_switch(&x->channel[k], on ? 1.0f : 0.0f);
    post_query(m, message->id + indicator_offset(x));
    return 0;
}

static int on_off_get_parameter(t_module *m, int id, t_message *out)
{
    t_on_off *x = (t_on_off *)m;
    if (out == nullptr)
        return 1;
    const int k = channel_of(x, id);
    out->value.i = 0;
    if (k < 0)
        return 1;
    out->kind = MESSAGE_MIDI_INT;
    out->id = id;
    out->value.i = channel_on(&x->channel[k]) ? 1 : 0;
    return 0;
}

static const char *const channel_names[SWITCH_MAX_CHANNELS] = {"on_off", "on_off2", "on_off3",
                                                               "on_off4"};

static int on_off_save_state(t_module *m, std::ostream &out, const char *indent)
{
    t_on_off *x = (t_on_off *)m;
    if (x->channels == 1)
    {
        state_write_float(out, indent, " on_off       ", x->channel[0].target);
        return 0;
    }
    static const char *const fields[SWITCH_MAX_CHANNELS] = {"on_off      ", "on_off2     ",
                                                            "on_off3     ", "on_off4     "};
    for (int k = 0; k < x->channels; ++k)
        state_write_float(out, indent, fields[k], x->channel[k].target);
    return 0;
}

static int channel_named(const t_on_off *x, const char *name)
{
    for (int k = 0; k < x->channels; ++k)
        if (strcmp(name, channel_names[k]) == 0)
            return k;
    return -1;
}

static void load_named(t_on_off *x, std::istream &in)
{
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    while (state_read_pair(in, name, value))
    {
        const int k = channel_named(x, name);
        float v = 0.0f;
        if (k >= 0 && state_value_float(value, &v))
            channel_set(&x->channel[k], v);
    }
}

// Values in channel order, as many rounds as the block holds; the three- and four-channel types
// ramp to them.
static void load_positional(t_on_off *x, std::istream &in)
{
    char value[STATE_TOKEN_SIZE];
    for (int k = 0; !state_at_block_end(in) && in >> std::setw(STATE_TOKEN_SIZE) >> value;
         k = (k + 1) % x->channels)
    {
        float v = 0.0f;
        if (!state_value_float(value, &v))
            continue;
        if (x->channels == 2)
            channel_set(&x->channel[k], v);
        else
            channel_switch(&x->channel[k], v);
    }
}

static int on_off_load_state(t_module *m, std::istream &in)
{
    t_on_off *x = (t_on_off *)m;
    if (x->channels == 1)
        load_named(x, in);
    else
    {
        in >> std::ws;
        const int first = in.peek();
        if (first >= '0' && first <= '9')
            load_positional(x, in);
        else
            load_named(x, in);
    }
    if (m->saved == 0)
        return 0;
    for (int k = 1; k <= x->channels; ++k)
        post_query(m, k);
    for (int k = 1; k <= x->channels; ++k)
        post_query(m, k + indicator_offset(x));
    return 0;
}

static void on_off_set_sample_rate(t_module *m, int sample_rate)
{
    ((t_on_off *)m)->sample_rate = (float)sample_rate;
}

static t_module *create_switches(const char *text, int channels, const char *type_name)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_on_off *x = (t_on_off *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, channels, channels);
    x->sample_rate = sample_rate;
    x->channels = channels;
    for (int k = 0; k < channels; ++k)
        x->channel[k].ramp_length = SWITCH_RAMP_LENGTH;
    x->module.tick = on_off_tick;
    x->module.process = channels == 1 ? on_off_process : on_off_multi_process;
    x->module.set_parameter = on_off_set_parameter;
    x->module.get_parameter = on_off_get_parameter;
    x->module.save_state = on_off_save_state;
    x->module.load_state = on_off_load_state;
    x->module.set_sample_rate = on_off_set_sample_rate;
    module_set_names(&x->module, type_name, name);
    return &x->module;
}

t_module *create_on_off(const char *text)
{
    return create_switches(text, 1, "on_off");
}

t_module *create_on_off2(const char *text)
{
    return create_switches(text, 2, "on_off2");
}

t_module *create_on_off3(const char *text)
{
    return create_switches(text, 3, "on_off3");
}

t_module *create_on_off4(const char *text)
{
    return create_switches(text, 4, "on_off4");
}
