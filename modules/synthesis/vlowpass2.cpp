// Modulated two-pole low-pass: inputs 2 and 3 move the cutoff in octaves (ids 3 and 4 their depths,
// id 5 inverts the second), read on every 12th sample and held at 0.9 pi. Input 1 the signal,
// output 1 the filtered signal, one sample late.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/resonator_filter.h"

#include <stdlib.h>


typedef struct t_vlowpass2
{
    t_resonator_module head; // engine header and resonator; first
    float x1;                // previous input
    float y1;                // previous outputs
    float y2;
} t_vlowpass2;

static void vlowpass2_tick(t_module *m)
{
    t_vlowpass2 *x = (t_vlowpass2 *)m;
    float *out = module_output(m, 1);
    if (resonator_control_due(&x->head.r))
        resonator_modulate(&x->head.r, module_input(m, 2)[0], module_input(m, 3)[0], 0);
    const float y1 = out[0];
    const float y = x->head.r.gain * x->x1 - x->head.r.feedback1 * y1 - x->head.r.feedback2 * x->y2;
    x->x1 = module_input(m, 1)[0];
    x->y2 = y1;
    out[0] = y;
}

static void vlowpass2_process(t_module *m, int n)
{
    t_vlowpass2 *x = (t_vlowpass2 *)m;
    const float *in = module_input(m, 1);
    const float *mod1 = module_input(m, 2);
    const float *mod2 = module_input(m, 3);
    float *out = module_output(m, 1);
    float x1 = x->x1, y1 = x->y1, y2 = x->y2;
    for (int i = 0; i < n; ++i)
    {
        if (resonator_control_due(&x->head.r))
            resonator_modulate(&x->head.r, mod1[i], mod2[i], 0);
        const float y = x->head.r.gain * x1 - x->head.r.feedback1 * y1 - x->head.r.feedback2 * y2;
        x1 = in[i];
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
    x->x1 = x1;
    x->y1 = y1;
    x->y2 = y2;
}

static const t_resonator_kind vlowpass2_kind = {"vlowpass2", 0, 1, 0};

t_module *create_vlowpass2(const char *text)
{
    t_vlowpass2 *x = (t_vlowpass2 *)resonator_create(text, &vlowpass2_kind, sizeof(t_vlowpass2));
    if (x == nullptr)
        return nullptr;
    x->head.module.tick = vlowpass2_tick;
    x->head.module.process = vlowpass2_process;
    return &x->head.module;
}
