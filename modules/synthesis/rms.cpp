// Rectifying level follower: the input's absolute value through a one-pole low-pass whose cutoff
// (Hz) the creation text fixes; y = a |x| + (1 - a) y with a = 2 pi cutoff / rate.
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

typedef struct t_rms
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // Hz
    float a;           // weight of the new sample, 0 to 1
    float b;           // a - 1
    int32_t unused;
    float y; // the follower's state
} t_rms;

static void rms_tick(t_module *m)
{
    const t_rms *x = (const t_rms *)m;
    float *out = module_output(m, 1);
    out[0] = fabsf(module_input(m, 1)[0]) * x->a - out[0] * x->b;
}

static void rms_process(t_module *m, int n)
{
    t_rms *x = (t_rms *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    const float a = x->a, b = x->b;
    float y = x->y;
    for (int i = 0; i < n; ++i)
    {
        y = fabsf(in[i]) * a - y * b;
        out[i] = y;
    }
    x->y = y;
}

t_module *create_rms(const char *text)
{
    float sample_rate = 0.0f, cutoff = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %63s", &sample_rate, &buffer_size, &cutoff, name) != 4)
        return nullptr;
    t_rms *x = (t_rms *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 1, 1);
    x->sample_rate = sample_rate;
    // From a cutoff of rate / pi up the weight passes 2 and the follower diverges; above 1 it
    // would only ring. Held to 0..1: at 1 the output is the rectified input itself.
    const float a = 6.2831855f * cutoff / sample_rate;
    x->a = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
    x->b = x->a - 1.0f;
    x->module.tick = rms_tick;
    x->module.process = rms_process;
    module_set_names(&x->module, "rms", name);
    return &x->module;
}
