// Delay line without feedback, up to 5 s: time_param t (0 to 127) asks for 0.0003100006 x rate x
// t^2 samples, reached by a one-second glide.
//   input 1: audio; output 1: the delayed audio
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/effects/creators.h"
#include "modules/effects/glide_delay_line.h"
#include "modules/effects/qel_creation_text.h"
#include "parameters/parameter_math.h"

#include <ctype.h>
#include <iomanip>
#include <istream>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#define TIME_PARAM            1
// At this rate the longest delay, 5 s, is about 960000 samples.
#define STATIC_DELAY_MAX_RATE 192000.0f

typedef struct t_static_delay
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t time_param; // 0 to 127
    t_glide_delay_line delay;
} t_static_delay;

// Longer than 127 would pass 5 s, and its sample count the int range.
static int static_delay_hold(int t)
{
    return t < 0 ? 0 : (t > 127 ? 127 : t);
}

// Expects t already held to 0 to 127. The field takes the requested value at once, so queries and
// saved state show the goal even while the delay is still gliding towards it.
static void static_delay_take(t_static_delay *x, int t)
{
    x->time_param = t;
    // The cast to int drops the fraction, so the glide ends on a whole sample: t 64 at 48000 Hz
    // gives 60948.
    const float target = (float)(int)(0.0003100006f * x->sample_rate * (float)t * (float)t);
    glide_delay_line_aim(&x->delay, target, x->sample_rate);
}

// The one-sample counterpart of static_delay_process. Both step the same line, so each input
// sample must go through just one of them.
static void static_delay_tick(t_module *m)
{
    t_static_delay *x = (t_static_delay *)m;
    module_output(m, 1)[0] = glide_delay_line_step(&x->delay, module_input(m, 1)[0]);
}

static void static_delay_process(t_module *m, int n)
{
    t_static_delay *x = (t_static_delay *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = glide_delay_line_step(&x->delay, in[i]);
}

static int static_delay_set_parameter(t_module *m, t_message *message)
{
    t_static_delay *x = (t_static_delay *)m;
    int t = 0;
    if (message->kind == MESSAGE_MIDI_INT)
        t = message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        t = parameter_math::truncToInt(message->value.f);
    else
        return 0;
    // Held before the comparison, so 200 counts as 127 and, when 127 is already set, does not
    // start a new glide.
    t = static_delay_hold(t);
    if (message->id == TIME_PARAM && t != x->time_param)
        static_delay_take(x, t);
    return 0;
}

static int static_delay_get_parameter(t_module *m, int id, t_message *out)
{
    const t_static_delay *x = (const t_static_delay *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    if (id != TIME_PARAM)
        return 1;
    out->value.i = x->time_param;
    return 0;
}

static int static_delay_save_state(t_module *m, std::ostream &out, const char *indent)
{
    state_write_int(out, indent, "time_param   ", ((t_static_delay *)m)->time_param);
    return 0;
}

static int static_delay_load_state(t_module *m, std::istream &in)
{
    t_static_delay *x = (t_static_delay *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    int t = 0;
    in >> std::ws;
    // Two forms of state text are accepted: bare numbers, or name and value pairs. At the end of
    // the stream peek gives EOF, which isdigit takes and answers with 0.
    if (isdigit(in.peek()))
    {
        // The end of the block is tested before each read, so that the token closing it is not
        // swallowed as a value. setw keeps a long token within the buffer. Each integer found is
        // applied, so the last one stands.
        while (!state_at_block_end(in) && in >> std::setw(STATE_TOKEN_SIZE) >> value)
            if (state_value_int(value, &t))
                static_delay_take(x, static_delay_hold(t));
    }
    else
        while (state_read_pair(in, name, value))
            if (strcmp(name, "time_param") == 0 && state_value_int(value, &t))
                static_delay_take(x, static_delay_hold(t));
    // Sent once after the whole text, not for each value taken.
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, TIME_PARAM);
    return 0;
}

static void static_delay_destroy(t_module *m)
{
    // Releases what the delay line holds; the block around it is left to the engine.
    glide_delay_line_free(&((t_static_delay *)m)->delay);
}

static void static_delay_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_static_delay *)m)->sample_rate = (float)rate;
}

t_module *create_static_delay(const char *text)
{
    float rate = 0.0f;
    char name[64];
    // Written as a negated <= so that a NaN rate is refused too.
    if (!qel_read_creation_text(text, &rate, name) || !(rate <= STATIC_DELAY_MAX_RATE))
        return nullptr;
    t_static_delay *x = (t_static_delay *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    // The line is set up before the module, so a failure here needs no more than freeing the
    // block.
    if (!glide_delay_line_init(&x->delay, rate))
    {
        free(x);
        return nullptr;
    }
    module_init(&x->module, 1, 1);
    x->module.tick = static_delay_tick;
    x->module.process = static_delay_process;
    x->module.set_parameter = static_delay_set_parameter;
    x->module.get_parameter = static_delay_get_parameter;
    x->module.save_state = static_delay_save_state;
    x->module.load_state = static_delay_load_state;
    x->module.destroy = static_delay_destroy;
    x->module.set_sample_rate = static_delay_set_sample_rate;
    module_set_names(&x->module, "static_delay", name);
    x->sample_rate = rate;
    // The glide length counts in samples, so the rate itself makes one second.
    x->delay.glide = parameter_math::truncToInt(rate);
    return &x->module;
}
