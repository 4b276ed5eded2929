// n inputs copied unchanged to n outputs, block by block.
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <stdlib.h>
#include <string.h>

typedef struct t_passthrough
{
    t_module module; // engine header; first, so the engine frees the whole block
    int channels;    // n, from the creation text
    float *table;    // n entries, zeroed; nothing reads them
} t_passthrough;

static void passthrough_process(t_module *m, int n)
{
    if (n <= 0)
        return;
    const int count = m->num_inputs < m->num_outputs ? m->num_inputs : m->num_outputs;
    for (int k = 1; k <= count; ++k)
        memmove(module_output(m, k), module_input(m, k), (size_t)n * sizeof(float));
}

static void passthrough_destroy(t_module *m)
{
    free(((t_passthrough *)m)->table);
}

t_module *create_passthrough(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0, channels = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %d %63s", &sample_rate, &buffer_size, &channels, name) != 4 ||
        channels < 0 || channels > MODULE_MAX_PORTS)
        return nullptr;
    t_passthrough *x = (t_passthrough *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    x->table = (float *)calloc(channels > 0 ? (size_t)channels : 1, sizeof(float));
    if (x->table == nullptr)
    {
        free(x);
        return nullptr;
    }
    module_init(&x->module, channels, channels);
    x->channels = channels;
    x->module.process = passthrough_process;
    x->module.destroy = passthrough_destroy;
    module_set_names(&x->module, "passthrough", name);
    return &x->module;
}
