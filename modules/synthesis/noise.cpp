// White noise: no inputs, one output of noise samples; no parameters and an empty state block.
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "modules/synthesis/noise_sample.h"
#include "platform/text_scan.h"

#include <iosfwd>
#include <stdlib.h>

typedef struct t_noise
{
    t_module module; // engine header; first, so the engine frees the whole block
    float sample_rate;
} t_noise;

static void noise_tick(t_module *m)
{
    module_output(m, 1)[0] = noise_sample();
}

static void noise_process(t_module *m, int n)
{
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = noise_sample();
}

static int noise_set_parameter(t_module *, t_message *)
{
    return 0;
}

static int noise_get_parameter(t_module *, int, t_message *)
{
    return 1;
}

static int noise_save_state(t_module *, std::ostream &, const char *)
{
    return 0;
}

// Nothing is kept, but the block is read to its closing brace, so the modules after it load.
static int noise_load_state(t_module *, std::istream &in)
{
    state_skip_pairs(in);
    return 0;
}

static void noise_set_sample_rate(t_module *m, int rate)
{
    ((t_noise *)m)->sample_rate = (float)rate;
}

t_module *create_noise(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_noise *x = (t_noise *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 0, 1);
    x->sample_rate = sample_rate;
    x->module.tick = noise_tick;
    x->module.process = noise_process;
    x->module.set_parameter = noise_set_parameter;
    x->module.get_parameter = noise_get_parameter;
    x->module.save_state = noise_save_state;
    x->module.load_state = noise_load_state;
    x->module.set_sample_rate = noise_set_sample_rate;
    module_set_names(&x->module, "noise", name);
    return &x->module;
}
