// Two-pole resonant low-pass: cutoff (id 1) and resonance (id 2) glide over 1,200 samples; the
// input reaches the output one sample late. Input 1 the signal, output 1 the filtered signal.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/resonator_filter.h"

#include <stdlib.h>

typedef struct t_lowpass2
{
    t_resonator_module head; // engine header and resonator; first
    float x1;                // previous input
    float y1;                // previous outputs
    float y2;
} t_lowpass2;

// The coefficients follow the ramps only while one of them moves.
static void lowpass2_control(t_lowpass2 *x)
{
    if (resonator_control_due(&x->head.r) && resonator_step_ramps(&x->head.r))
        resonator_set_coefficients(&x->head.r, x->head.r.omega.current, x->head.r.damping.current,
                                   0);
}

static void lowpass2_tick(t_module *m)
{
    t_lowpass2 *x = (t_lowpass2 *)m;
    float *out = module_output(m, 1);
    lowpass2_control(x);
    const float y1 = out[0];
    const float y = x->head.r.gain * x->x1 - x->head.r.feedback1 * y1 - x->head.r.feedback2 * x->y2;
    x->x1 = module_input(m, 1)[0];
    x->y2 = y1;
    out[0] = y;
}

static void lowpass2_process(t_module *m, int n)
{
    t_lowpass2 *x = (t_lowpass2 *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    float x1 = x->x1, y1 = x->y1, y2 = x->y2;
    for (int i = 0; i < n; ++i)
    {
        lowpass2_control(x);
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

static const t_resonator_kind lowpass2_kind = {"lowpass2", 0, 0, 0};

t_module *create_lowpass2(const char *text)
{
    t_lowpass2 *x = (t_lowpass2 *)resonator_create(text, &lowpass2_kind, sizeof(t_lowpass2));
    if (x == nullptr)
        return nullptr;
    x->head.module.tick = lowpass2_tick;
    x->head.module.process = lowpass2_process;
    return &x->head.module;
}
