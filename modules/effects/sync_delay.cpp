// Delay line without feedback whose length follows a pulse input: every 62nd rising edge measures
// the sum of the last 61 intervals times the note length of "steps" and glides there over one
// second. Until the first measurement the signal passes undelayed.
//   input 1: sync pulses (high from 0.1); input 2: audio; output 1: the delayed audio
#include "modular/QelGuiQueueWriter.h"
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modular/state_text.h"
#include "modules/dsp/tempo_divisions.h"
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

enum
{
    STEPS = 1,
    IN_RANGE = 2
};

#define SYNC_DELAY_EDGES 60 // edges counted before the one that measures

typedef struct t_sync_delay
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    int32_t steps; // tempo division, 0 to 24
    float maximum; // samples: 5 s
    float division;
    int64_t since_edge; // samples since the last rising edge
    int64_t sum;        // of the intervals since the last measurement
    int32_t edges;
    int32_t gate;
    int32_t in_range;
    t_glide_delay_line delay;
} t_sync_delay;

static void sync_delay_post(t_module *m)
{
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeInt(m, IN_RANGE, ((t_sync_delay *)m)->in_range);
}

static void sync_delay_measure(t_sync_delay *x)
{
    // Compared before any conversion: a slow clock gives sums far beyond the int range.
    const double u = (double)x->sum * (double)x->division;
    x->sum = 0;
    x->edges = 0;
    x->in_range = (double)x->maximum > u ? 1 : 0;
    glide_delay_line_aim(&x->delay, x->in_range != 0 ? (float)trunc(u) : x->maximum,
                         x->sample_rate);
}

static float sync_delay_sample(t_sync_delay *x, float clock, float in)
{
    if (x->gate == 0 && clock >= 0.1f)
    {
        x->sum += x->since_edge;
        x->since_edge = 1;
        x->gate = 1;
        if (x->edges > SYNC_DELAY_EDGES)
            sync_delay_measure(x);
        else
            ++x->edges;
    }
    else
    {
        if (x->gate != 0 && clock < 0.1f)
            x->gate = 0;
        ++x->since_edge;
    }
    return glide_delay_line_step(&x->delay, in);
}

static void sync_delay_tick(t_module *m)
{
    t_sync_delay *x = (t_sync_delay *)m;
    module_output(m, 1)[0] = sync_delay_sample(x, module_input(m, 1)[0], module_input(m, 2)[0]);
    sync_delay_post(m);
}

static void sync_delay_process(t_module *m, int n)
{
    t_sync_delay *x = (t_sync_delay *)m;
    const float *clock = module_input(m, 1);
    const float *in = module_input(m, 2);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = sync_delay_sample(x, clock[i], in[i]);
    sync_delay_post(m);
}

// Steps index the 25-entry division table: held to it.
static void sync_delay_take(t_sync_delay *x, int steps)
{
    x->steps = steps < 0 ? 0 : (steps >= TEMPO_DIVISION_COUNT ? TEMPO_DIVISION_COUNT - 1 : steps);
    x->division = tempo_division_beats()[x->steps];
}

static int sync_delay_set_parameter(t_module *m, t_message *message)
{
    t_sync_delay *x = (t_sync_delay *)m;
    int s = 0;
    if (message->kind == MESSAGE_MIDI_INT)
        s = message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        s = parameter_math::truncToInt(message->value.f);
    else
        return 0;
    if (message->id == STEPS && s != x->steps)
        sync_delay_take(x, s);
    return 0;
}

static int sync_delay_get_parameter(t_module *m, int id, t_message *out)
{
    const t_sync_delay *x = (const t_sync_delay *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    if (id != STEPS)
        return 1;
    out->value.i = x->steps;
    return 0;
}

static int sync_delay_save_state(t_module *m, std::ostream &out, const char *indent)
{
    state_write_int(out, indent, "steps_param ", ((t_sync_delay *)m)->steps);
    return 0;
}

static int sync_delay_load_state(t_module *m, std::istream &in)
{
    t_sync_delay *x = (t_sync_delay *)m;
    char name[STATE_TOKEN_SIZE], value[STATE_TOKEN_SIZE];
    int s = 0;
    in >> std::ws;
    if (isdigit(in.peek()))
    {
        while (!state_at_block_end(in) && in >> std::setw(STATE_TOKEN_SIZE) >> value)
            if (state_value_int(value, &s))
                sync_delay_take(x, s);
    }
    else
        while (state_read_pair(in, name, value))
            if (strcmp(name, "steps_param") == 0 && state_value_int(value, &s))
                sync_delay_take(x, s);
    if (m->saved != 0 && m->listener != nullptr)
        m->listener->writeQueryResult(m, STEPS);
    return 0;
}

static void sync_delay_destroy(t_module *m)
{
    glide_delay_line_free(&((t_sync_delay *)m)->delay);
}

static void sync_delay_set_sample_rate(t_module *m, int rate)
{
    if (rate > 0)
        ((t_sync_delay *)m)->sample_rate = (float)rate;
}

t_module *create_sync_delay(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &rate, name))
        return nullptr;
    t_sync_delay *x = (t_sync_delay *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    if (!glide_delay_line_init(&x->delay, rate))
    {
        free(x);
        return nullptr;
    }
    module_init(&x->module, 2, 1);
    x->module.tick = sync_delay_tick;
    x->module.process = sync_delay_process;
    x->module.set_parameter = sync_delay_set_parameter;
    x->module.get_parameter = sync_delay_get_parameter;
    x->module.save_state = sync_delay_save_state;
    x->module.load_state = sync_delay_load_state;
    x->module.destroy = sync_delay_destroy;
    x->module.set_sample_rate = sync_delay_set_sample_rate;
    module_set_names(&x->module, "sync_delay", name);
    x->sample_rate = rate;
    x->maximum = 5.0f * rate;
    sync_delay_take(x, 7);
    return &x->module;
}
