// Voltage-controlled amplifier: the output is input 1 (the signal) times input 2 (the gain),
// sample by sample; no parameters and an empty state block.
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "platform/text_scan.h"

#include <iosfwd>
#include <stdlib.h>

typedef struct t_vca
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text; not used
} t_vca;

static void vca_tick(t_module *m)
{
    module_output(m, 1)[0] = module_input(m, 1)[0] * module_input(m, 2)[0];
}

// Each output sample comes from the input samples of its own index only, so the output may share
// its buffer with either input.
static void vca_process(t_module *m, int n)
{
    const float *signal = module_input(m, 1);
    const float *gain = module_input(m, 2);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = signal[i] * gain[i] + 1e-22f; // keeps a decaying product out of the denormals
}

static int vca_set_parameter(t_module *, t_message *)
{
    return 0;
}

static int vca_save_state(t_module *, std::ostream &, const char *)
{
    return 0;
}

// Nothing is kept, but the block is read to its closing brace, so the modules after it load.
static int vca_load_state(t_module *, std::istream &in)
{
    state_skip_pairs(in);
    return 0;
}

t_module *create_vca(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_vca *x = (t_vca *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 1);
    x->sample_rate = sample_rate;
    x->module.tick = vca_tick;
    x->module.process = vca_process;
    x->module.set_parameter = vca_set_parameter;
    x->module.save_state = vca_save_state;
    x->module.load_state = vca_load_state;
    module_set_names(&x->module, "vca", name);
    return &x->module;
}
