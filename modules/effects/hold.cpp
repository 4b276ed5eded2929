// Sample and hold: a rising gate (above 0.1) samples the signal, held until the next rise; the
// hold button samples once and keeps the value whatever the gate does while it is on.
//   input 1: gate; input 2: signal; output 1: the held value
#include "modular/signals.h"
#include "modular/state_pairs.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"
#include "parameters/parameter_math.h"

#include <math.h>
#include <stdlib.h>

#define HOLD_BUTTON 1

enum
{
    WAITING = 0, // for the gate to rise
    SAMPLE = 1,  // at the next sample
    HOLDING = 2  // while the gate is high or the button on
};

typedef struct t_hold
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
    float held;
    int32_t manual; // the hold button
    int32_t state;
} t_hold;

static float hold_sample(t_hold *x, float gate, float in)
{
    switch (x->state)
    {
        case WAITING:
            if (gate > 0.1f)
            {
                x->held = in;
                x->state = HOLDING;
            }
            break;
        case SAMPLE:
            x->held = in;
            x->state = HOLDING;
            break;
        default:
            if (x->manual == 0 && gate < 0.1f)
                x->state = WAITING;
            break;
    }
    return x->held;
}

static void hold_tick(t_module *m)
{
    module_output(m, 1)[0] = hold_sample((t_hold *)m, module_input(m, 1)[0], module_input(m, 2)[0]);
}

static void hold_process(t_module *m, int n)
{
    t_hold *x = (t_hold *)m;
    const float *gate = module_input(m, 1);
    const float *in = module_input(m, 2);
    float *out = module_output(m, 1);
    int i = 0;
    for (; i < n; ++i)
    {
        out[i] = hold_sample(x, gate[i], in[i]);
        if (x->manual != 0 && x->state == HOLDING)
            break;
    }
    for (++i; i < n; ++i)
        out[i] = x->held; // held by hand: the rest of the block at once
}

static int hold_set_parameter(t_module *m, t_message *message)
{
    t_hold *x = (t_hold *)m;
    if (message->id != HOLD_BUTTON)
        return 0;
    if (message->kind == MESSAGE_MIDI_INT)
        x->manual = message->value.i;
    else if (message->kind == MESSAGE_MIDI_FLOAT)
        x->manual = parameter_math::truncToInt(message->value.f);
    else
        return 0;
    if (x->manual != 0)
        x->state = SAMPLE;
    return 0;
}

static int hold_get_parameter(t_module *m, int id, t_message *out)
{
    const t_hold *x = (const t_hold *)m;
    out->kind = MESSAGE_MIDI_INT;
    out->module = m->index;
    out->id = id;
    out->value.i = 0;
    if (id != HOLD_BUTTON)
        return 1;
    out->value.i = x->manual != 0 ? 1 : 0;
    return 0;
}

static int hold_save_state(t_module *, std::ostream &, const char *)
{
    return 0;
}

static int hold_load_state(t_module *, std::istream &in)
{
    state_skip_pairs(in);
    return 0;
}

static void hold_set_sample_rate(t_module *m, int rate)
{
    ((t_hold *)m)->sample_rate = (float)rate;
}

t_module *create_hold(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &rate, name))
        return nullptr;
    t_hold *x = (t_hold *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 1);
    x->module.tick = hold_tick;
    x->module.process = hold_process;
    x->module.set_parameter = hold_set_parameter;
    x->module.get_parameter = hold_get_parameter;
    x->module.save_state = hold_save_state;
    x->module.load_state = hold_load_state;
    x->module.set_sample_rate = hold_set_sample_rate;
    module_set_names(&x->module, "hold", name);
    x->sample_rate = rate;
    return &x->module;
}
