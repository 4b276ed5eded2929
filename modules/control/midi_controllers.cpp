// Modulation wheel, breath controller, channel pressure and pitch wheel: one channel state's value
// as a signal, each change reached by a linear ramp (1,000 samples; the pitch wheel 20 ms). All
// four store the type name "mod_wheel" and save nothing.
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "modules/control/midi_channel_follower.h"
#include "parameters/parameter_math.h"

#include <stdlib.h>

typedef enum
{
    CONTROLLER_MOD_WHEEL,
    CONTROLLER_BREATH,
    CONTROLLER_AFTER_TOUCH,
    CONTROLLER_PITCH_WHEEL
} t_controller_kind;

typedef struct t_midi_controller
{
    t_midi_channel_module base;
    float current; // the output
    float target;
    float increment; // per sample of the running ramp
    int remaining;   // steps left; 0 when no ramp runs
    int ramp_length;
    int last_raw; // the bus value seen last
    t_controller_kind kind;
} t_midi_controller;

static int midi_controller_raw(const t_midi_controller *x, const t_midi_channel_state *s)
{
    switch (x->kind)
    {
        case CONTROLLER_BREATH:
            return s->breath;
        case CONTROLLER_AFTER_TOUCH:
            return s->after_touch;
        case CONTROLLER_PITCH_WHEEL:
            return s->pitch;
        default:
            return s->modulation;
    }
}

static float midi_controller_map(const t_midi_controller *x, int r)
{
    if (x->kind != CONTROLLER_PITCH_WHEEL)
        return (float)r / 127.0f;
    // Both halves reach exactly -1 and +1.
    return r <= 8192 ? (float)(r - 8192) / 8192.0f : (float)(r - 8192) / 8191.0f;
}

// A new raw value: starts a ramp towards it and answers the sample to write, the value before.
static float midi_controller_take(t_midi_controller *x, int r)
{
    const float t = midi_controller_map(x, r);
    x->last_raw = r;
    if (t == x->current)
    {
        x->remaining = 0;
        x->target = t;
        return t;
    }
    const float before = x->current;
    x->target = t;
    x->remaining = x->ramp_length;
    if (x->ramp_length <= 0)
    {
        x->current = t;
        x->remaining = 0;
    }
    else
        x->increment = (t - x->current) / (float)x->ramp_length;
    return before;
}

static float midi_controller_advance(t_midi_controller *x)
{
    if (x->remaining == 1)
    {
        x->current = x->target;
        x->remaining = 0;
    }
    else if (x->remaining > 1)
    {
        --x->remaining;
        x->current += x->increment;
    }
    return x->current;
}

static void midi_controller_tick(t_module *m)
{
    t_midi_controller *x = (t_midi_controller *)m;
    float *out = module_output(m, 1);
    const t_midi_channel_state *s = midi_channel_module_state(&x->base);
    if (out == nullptr)
        return;
    if (s == nullptr)
    {
        out[0] = 0.0f;
        return;
    }
    const int r = midi_controller_raw(x, s);
    out[0] = r != x->last_raw ? midi_controller_take(x, r) : midi_controller_advance(x);
}

static void midi_controller_process(t_module *m, int n)
{
    t_midi_controller *x = (t_midi_controller *)m;
    float *out = module_output(m, 1);
    const t_midi_channel_state *s = midi_channel_module_state(&x->base);
    if (out == nullptr)
        return;
    if (s == nullptr)
    {
        for (int i = 0; i < n; ++i)
            out[i] = 0.0f;
        return;
    }
    const int r = midi_controller_raw(x, s);
    if (x->kind == CONTROLLER_PITCH_WHEEL)
    {
        // The wheel is compared once, before the block; every sample then advances the ramp.
        if (r != x->last_raw)
            midi_controller_take(x, r);
        for (int i = 0; i < n; ++i)
            out[i] = midi_controller_advance(x);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = r != x->last_raw ? midi_controller_take(x, r) : midi_controller_advance(x);
}

static t_module *create_midi_controller(const char *text, t_controller_kind kind)
{
    t_midi_controller *x = (t_midi_controller *)calloc(1, sizeof *x);
    char name[64];
    if (x == nullptr)
        return nullptr;
    if (!midi_channel_module_scan(&x->base, text, name))
    {
        free(x);
        return nullptr;
    }
    t_module *m = &x->base.module;
    module_init(m, 0, 1);
    x->kind = kind;
    // The wheel rests at its centre: starting from raw 0 would miss a first bend right down.
    x->last_raw = kind == CONTROLLER_PITCH_WHEEL ? 8192 : 0;
    x->ramp_length = kind == CONTROLLER_PITCH_WHEEL
                         ? parameter_math::truncToInt(x->base.sample_rate * 0.02f)
                         : 1000;
    m->tick = midi_controller_tick;
    m->process = midi_controller_process;
    midi_channel_module_bind(m);
    module_set_names(m, "mod_wheel", name);
    return m;
}

t_module *create_mod_wheel(const char *text)
{
    return create_midi_controller(text, CONTROLLER_MOD_WHEEL);
}

t_module *create_breath_ctrl(const char *text)
{
    return create_midi_controller(text, CONTROLLER_BREATH);
}

t_module *create_after_touch(const char *text)
{
    return create_midi_controller(text, CONTROLLER_AFTER_TOUCH);
}

t_module *create_pitch_wheel(const char *text)
{
    return create_midi_controller(text, CONTROLLER_PITCH_WHEEL);
}
