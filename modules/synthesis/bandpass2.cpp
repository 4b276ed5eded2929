// Two-pole resonator band-pass: centre (id 1) and resonance (id 2) glide over 1,200 samples; the
// block form runs two identical sections in cascade, the per-sample form one. Input 1 the
// signal, output 1 the filtered signal.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/resonator_filter.h"

#include <math.h>
#include <stdlib.h>

typedef struct t_bandpass2
{
    t_resonator_module head; // engine header and resonator; first
    float y1;                // first section's previous outputs
    float y2;
    float z1; // second section's previous outputs
    float z2;
    float x1; // previous input
} t_bandpass2;

static void bandpass2_coefficients(t_bandpass2 *x)
{
    resonator_set_coefficients(&x->head.r, fminf(x->head.r.omega.current, RESONATOR_MAX_OMEGA),
                               x->head.r.damping.current, 1);
}

static void bandpass2_tick(t_module *m)
{
    t_bandpass2 *x = (t_bandpass2 *)m;
    float *out = module_output(m, 1);
    if (resonator_control_due(&x->head.r) && resonator_step_ramps(&x->head.r))
        bandpass2_coefficients(x);
    const float in = module_input(m, 1)[0];
    const float y1 = out[0];
    const float y =
        (in - x->x1) * x->head.r.gain - x->head.r.feedback1 * y1 - x->head.r.feedback2 * x->y2;
    x->x1 = in;
    x->y2 = y1;
    out[0] = y;
}

static void bandpass2_process(t_module *m, int n)
{
    t_bandpass2 *x = (t_bandpass2 *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    float x1 = x->x1, y1 = x->y1, y2 = x->y2, z1 = x->z1, z2 = x->z2;
    for (int i = 0; i < n; ++i)
    {
        if (resonator_control_due(&x->head.r))
        {
            resonator_step_ramps(&x->head.r);
            bandpass2_coefficients(x);
        }
        const float b0 = x->head.r.gain, a1 = x->head.r.feedback1, a2 = x->head.r.feedback2;
        const float s = b0 * (in[i] - x1) - a1 * y1 - a2 * y2 + 1e-22f;
        const float y = b0 * (s - y1) - a1 * z1 - a2 * z2 + 1e-22f;
        x1 = in[i];
        y2 = y1;
        y1 = s;
        z2 = z1;
        z1 = y;
        out[i] = y;
    }
    x->x1 = x1;
    x->y1 = y1;
    x->y2 = y2;
    x->z1 = z1;
    x->z2 = z2;
}

static const t_resonator_kind bandpass2_kind = {"bandpass2", 1, 0, 0};

t_module *create_bandpass2(const char *text)
{
    t_bandpass2 *x = (t_bandpass2 *)resonator_create(text, &bandpass2_kind, sizeof(t_bandpass2));
    if (x == nullptr)
        return nullptr;
    x->head.module.tick = bandpass2_tick;
    x->head.module.process = bandpass2_process;
    return &x->head.module;
}
