// Constant source: one output holding the creation text's value. It remembers how much of its
// output buffer already holds the value and writes only the rest, unless someone changed out[0].
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "platform/last_error.h"
#include "platform/text_scan.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

typedef struct t_constant
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text; not used
    float value;
    int32_t filled; // leading output samples known to hold the value
} t_constant;

static void constant_tick(t_module *m)
{
    module_output(m, 1)[0] = ((const t_constant *)m)->value;
}

static void constant_process(t_module *m, int n)
{
    t_constant *x = (t_constant *)m;
    float *out = module_output(m, 1);
    const float value = x->value;
    // Compared so that a NaN on either side counts as no change.
    const bool changed = value < out[0] || value > out[0];
    int from = 0;
    if (x->filled < n && !changed)
        from = x->filled;
    else if (changed)
        x->filled = 0;
    else
        return;
    for (int i = from; i < n; ++i)
        out[i] = value;
    if (n > 0)
        x->filled = n;
}

t_module *create_constant(const char *text)
{
    float sample_rate = 0.0f, value = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %f %63s", &sample_rate, &buffer_size, &value, name) != 4)
        return nullptr;
    // Written once and then kept, a NaN or an infinity would stay in the output for good.
    if (!isfinite(value))
    {
        last_error_set("can't create constant from \"%s\": the value is not a finite number\n",
                       text);
        return nullptr;
    }
    t_constant *x = (t_constant *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 0, 1);
    x->sample_rate = sample_rate;
    x->value = value;
    x->module.tick = constant_tick;
    x->module.process = constant_process;
    module_set_names(&x->module, "constant", name);
    return &x->module;
}
