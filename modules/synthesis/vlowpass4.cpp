// Modulated four-pole low-pass: two identical modulated two-pole sections in cascade, so the input
// reaches the output two samples late. Inputs 2 and 3 move the cutoff in octaves (ids 3 to 5).
// Input 1 the signal, output 1 the filtered signal.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/resonator_filter.h"

#include <stdlib.h>


typedef struct t_vlowpass4
{
    t_resonator_module head; // engine header and resonator; first
    float x1;                // first section: previous input and outputs
    float y1;
    float y2;
    float z1; // second section: previous outputs
    float z2;
} t_vlowpass4;

static void vlowpass4_tick(t_module *m)
{
    t_vlowpass4 *x = (t_vlowpass4 *)m;
    float *out = module_output(m, 1);
    if (resonator_control_due(&x->head.r))
        resonator_modulate(&x->head.r, module_input(m, 2)[0], module_input(m, 3)[0], 0);
    const float g = x->head.r.gain, a1 = x->head.r.feedback1, a2 = x->head.r.feedback2;
    const float z1 = out[0];
    const float z = g * x->y1 - a1 * z1 - a2 * x->z2;
    x->z2 = z1;
    const float y = g * x->x1 - a1 * x->y1 - a2 * x->y2;
    x->x1 = module_input(m, 1)[0];
    x->y2 = x->y1;
    x->y1 = y;
    out[0] = z;
}

static void vlowpass4_process(t_module *m, int n)
{
    t_vlowpass4 *x = (t_vlowpass4 *)m;
    const float *in = module_input(m, 1);
    const float *mod1 = module_input(m, 2);
    const float *mod2 = module_input(m, 3);
    float *out = module_output(m, 1);
    float x1 = x->x1, y1 = x->y1, y2 = x->y2, z1 = x->z1, z2 = x->z2;
    for (int i = 0; i < n; ++i)
    {
        if (resonator_control_due(&x->head.r))
            resonator_modulate(&x->head.r, mod1[i], mod2[i], 0);
        const float g = x->head.r.gain, a1 = x->head.r.feedback1, a2 = x->head.r.feedback2;
        const float z = g * y1 - a1 * z1 - a2 * z2;
        z2 = z1;
        z1 = z;
        const float y = g * x1 - a1 * y1 - a2 * y2;
        x1 = in[i];
        y2 = y1;
        y1 = y;
        out[i] = z;
    }
    x->x1 = x1;
    x->y1 = y1;
    x->y2 = y2;
    x->z1 = z1;
    x->z2 = z2;
}

static const t_resonator_kind vlowpass4_kind = {"vlowpass4", 0, 1, 0};

t_module *create_vlowpass4(const char *text)
{
    t_vlowpass4 *x = (t_vlowpass4 *)resonator_create(text, &vlowpass4_kind, sizeof(t_vlowpass4));
    if (x == nullptr)
        return nullptr;
    x->head.module.tick = vlowpass4_tick;
    x->head.module.process = vlowpass4_process;
    return &x->head.module;
}
