// Modulated two-pole high-pass: the input minus the modulated low-pass of the same settings (inputs
// 2 and 3 move the cutoff in octaves, ids 3 to 5 their depths and the inverter). Input 1 the
// signal, output 1 the filtered signal.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/resonator_filter.h"

#include <stdlib.h>


typedef struct t_vhighpass2
{
    t_resonator_module head; // engine header and resonator; first
    float x1;                // the low-pass part: previous input and outputs
    float y1;
    float y2;
} t_vhighpass2;

static void vhighpass2_tick(t_module *m)
{
    t_vhighpass2 *x = (t_vhighpass2 *)m;
    if (resonator_control_due(&x->head.r))
        resonator_modulate(&x->head.r, module_input(m, 2)[0], module_input(m, 3)[0], 0);
    const float in = module_input(m, 1)[0];
    const float l =
        x->head.r.gain * x->x1 - x->head.r.feedback1 * x->y1 - x->head.r.feedback2 * x->y2;
    x->x1 = in;
    x->y2 = x->y1;
    x->y1 = l;
    module_output(m, 1)[0] = in - l;
}

static void vhighpass2_process(t_module *m, int n)
{
    t_vhighpass2 *x = (t_vhighpass2 *)m;
    const float *in = module_input(m, 1);
    const float *mod1 = module_input(m, 2);
    const float *mod2 = module_input(m, 3);
    float *out = module_output(m, 1);
    float x1 = x->x1, y1 = x->y1, y2 = x->y2;
    for (int i = 0; i < n; ++i)
    {
        if (resonator_control_due(&x->head.r))
            resonator_modulate(&x->head.r, mod1[i], mod2[i], 0);
        const float l = x->head.r.gain * x1 - x->head.r.feedback1 * y1 - x->head.r.feedback2 * y2;
        x1 = in[i];
        y2 = y1;
        y1 = l;
        out[i] = in[i] - l;
    }
    x->x1 = x1;
    x->y1 = y1;
    x->y2 = y2;
}

static const t_resonator_kind vhighpass2_kind = {"vhighpass2", 0, 1, 0};

t_module *create_vhighpass2(const char *text)
{
    t_vhighpass2 *x =
        (t_vhighpass2 *)resonator_create(text, &vhighpass2_kind, sizeof(t_vhighpass2));
    if (x == nullptr)
        return nullptr;
    x->head.module.tick = vhighpass2_tick;
    x->head.module.process = vhighpass2_process;
    return &x->head.module;
}
