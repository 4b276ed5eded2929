// Inverter: the input with its sign bit flipped, an exact negation (0 gives -0).
//   input 1: the signal; output 1: the inverted signal
#include "modular/signals.h"
#include "modules/effects/creators.h"
#include "modules/effects/qel_creation_text.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef struct t_inverter
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
} t_inverter;

static float inverter_flip(float v)
{
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    bits ^= 0x80000000u;
    memcpy(&v, &bits, sizeof v);
    return v;
}

static void inverter_tick(t_module *m)
{
    module_output(m, 1)[0] = inverter_flip(module_input(m, 1)[0]);
}

static void inverter_process(t_module *m, int n)
{
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = inverter_flip(in[i]);
}

t_module *create_inverter(const char *text)
{
    float rate = 0.0f;
    char name[64];
    if (!qel_read_creation_text(text, &rate, name))
        return nullptr;
    t_inverter *x = (t_inverter *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 1, 1);
    x->module.tick = inverter_tick;
    x->module.process = inverter_process;
    module_set_names(&x->module, "inverter", name);
    x->sample_rate = rate;
    return &x->module;
}
