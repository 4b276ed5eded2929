// Static band-pass: one resonator section whose centre and damping the creation text fixes; it
// takes no message and saves no state. Input 1 the signal, output 1 the filtered signal.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/resonator_filter.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdlib.h>

typedef struct t_sbandpass2
{
    t_resonator_module head; // engine header and resonator; first
    float y1;                // previous outputs
    float y2;
    float x1; // previous input
} t_sbandpass2;

static void sbandpass2_tick(t_module *m)
{
    t_sbandpass2 *x = (t_sbandpass2 *)m;
    float *out = module_output(m, 1);
    const float in = module_input(m, 1)[0];
    const float y1 = out[0];
    const float y =
        (in - x->x1) * x->head.r.gain - x->head.r.feedback1 * y1 - x->head.r.feedback2 * x->y2;
    x->x1 = in;
    x->y2 = y1;
    out[0] = y;
}

static void sbandpass2_process(t_module *m, int n)
{
    t_sbandpass2 *x = (t_sbandpass2 *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    const float b0 = x->head.r.gain, a1 = x->head.r.feedback1, a2 = x->head.r.feedback2;
    float x1 = x->x1, y1 = x->y1, y2 = x->y2;
    for (int i = 0; i < n; ++i)
    {
        const float y = (in[i] - x1) * b0 - a1 * y1 - a2 * y2 + 1e-22f;
        x1 = in[i];
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
    x->x1 = x1;
    x->y1 = y1;
    x->y2 = y2;
}

static const t_resonator_kind sbandpass2_kind = {"sbandpass2", 1, 0, 1};

t_module *create_sbandpass2(const char *text)
{
    t_sbandpass2 *x =
        (t_sbandpass2 *)resonator_create(text, &sbandpass2_kind, sizeof(t_sbandpass2));
    if (x == nullptr)
        return nullptr;
    x->head.module.tick = sbandpass2_tick;
    x->head.module.process = sbandpass2_process;
    return &x->head.module;
}
