// Repeats a transport's three signals elsewhere in a graph: the clock, run gate and reset buffers
// handed over with setup message virtual_sync_input go to outputs 1, 2 and 3 block by block.
#include "modular/setup_messages.h"
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

typedef struct t_transport_slave
{
    t_module module;         // engine header; first, so the engine frees the whole block
    const float *sources[3]; // clock, run gate, reset; not owned, null reads as zeros
} t_transport_slave;

static void transport_slave_process(t_module *m, int n)
{
    t_transport_slave *x = (t_transport_slave *)m;
    if (n <= 0)
        return;
    for (int k = 0; k < 3; ++k)
    {
        float *out = module_output(m, k + 1);
        if (x->sources[k] != nullptr)
            memmove(out, x->sources[k], (size_t)n * sizeof(float));
        else
            memset(out, 0, (size_t)n * sizeof(float));
    }
}

static int transport_slave_accepts_message(t_module *, int kind, ...)
{
    return kind == SETUP_VIRTUAL_SYNC_INPUT;
}

static int transport_slave_handle_message(t_module *m, int kind, ...)
{
    if (kind != SETUP_VIRTUAL_SYNC_INPUT)
        return 0;
    t_transport_slave *x = (t_transport_slave *)m;
    va_list args;
    va_start(args, kind);
    const t_sync_sources sources = setup_read_sync_sources(args);
    va_end(args);
    x->sources[0] = sources.clock;
    x->sources[1] = sources.start_stop;
    x->sources[2] = sources.reset;
    return 1;
}

t_module *create_transport_slave(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_transport_slave *x = (t_transport_slave *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 0, 3);
    x->module.process = transport_slave_process;
    x->module.accepts_message = transport_slave_accepts_message;
    x->module.handle_message = transport_slave_handle_message;
    module_set_names(&x->module, "transport_slave", name);
    return &x->module;
}
