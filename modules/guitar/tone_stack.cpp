// tone_stack: a guitar preamp's tone stage on input 1, the sum of a dry share, a bass low-pass
// and a treble high-pass scaled by 8 on output 1; off, the input passes unchanged.
#include "modules/guitar/tone_stack.h"

#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/wires.h"
#include "modules/guitar/creators.h"
#include "modules/guitar/guitar_chain_text.h"

#include <stdlib.h>
#include <string.h>

static void tone_stack_process(t_module *m, int n)
{
    t_tone_stack *x = (t_tone_stack *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    if (x->on_off.getMidiValue() == 0)
    {
        memmove(out, in, (size_t)n * sizeof *out);
        return;
    }
    t_guitar_control *c = &x->control;
    if (c->changed)
    {
        guitar_tone_take(&x->tone, c->snap != 0);
        if (c->snap)
            c->countdown = 0;
        c->changed = 0;
        c->snap = 0;
    }
    for (int k = 0; k < n; ++k)
    {
        if (guitar_control_due(c))
        {
            guitar_tone_tick(&x->tone, x->sample_rate, c->force != 0);
            c->force = 0;
        }
        out[k] = guitar_tone_sample(&x->tone, in[k]);
    }
}

// Only the countdown restarts: the filters play on, so the output stays continuous.
static void tone_stack_reset(t_module *m)
{
    ((t_tone_stack *)m)->control.countdown = 0;
}

static void tone_stack_parameter_changed(t_module *m, int, intptr_t how)
{
    guitar_control_report(&((t_tone_stack *)m)->control, how);
}

static void tone_stack_destroy(t_module *m)
{
    t_tone_stack *x = (t_tone_stack *)m;
    guitar_tone_destroy(&x->tone);
    destroy_members(&x->on_off);
}

t_module *create_tone_stack(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!guitar_chain_read_text(text, &rate, name))
        return nullptr;
    // Zero-filled: the first tick compares the ramps with the values last used.
    t_tone_stack *x = (t_tone_stack *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->on_off);
    guitar_tone_construct(&x->tone);
    t_module *m = &x->module;
    module_init(m, 1, 1);
    x->sample_rate = rate;
    m->process = tone_stack_process;
    m->reset = tone_stack_reset;
    m->parameter_changed = tone_stack_parameter_changed;
    m->destroy = tone_stack_destroy;
    module_set_names(m, "tone_stack", name);
    x->on_off.init(TONE_ON_OFF, 0.0f, 1.0f, 1.0f, "on_off", 9);
    module_add_parameter(m, &x->on_off, 0);
    guitar_tone_register(&x->tone, m);
    x->control = t_guitar_control{1, 1, 1, 0};
    return m;
}
