// Summing mixer: the output is the sum of the N inputs. Created as "plus" (plus input #k, mix
// output) and as "polymixer", whose inputs are the voices of a polyphonic part of the graph; no
// parameters and an empty state block.
#include "modular/state_pairs.h"
#include "modular/wires.h"
#include "modules/synthesis/creators.h"
#include "platform/last_error.h"
#include "platform/text_scan.h"

#include <iosfwd>
#include <stdlib.h>

typedef struct t_plus
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text; not used
} t_plus;

static void plus_tick(t_module *m)
{
    float sum = 0.0f;
    for (int k = 1; k <= m->num_inputs; ++k)
        sum += module_input(m, k)[0];
    module_output(m, 1)[0] = sum;
}

#define PLUS_CHUNK 64 // samples summed on the stack at a time

// One pass per input over a chunk, summed in a local buffer and only then written out: a pass
// that wrote the output at once would overwrite an input still to be added whenever the graph
// hands the output the buffer of input 2 or later.
static inline void plus_chunk(t_module *m, int start, int length, float *out)
{
    float sum[PLUS_CHUNK];
    const float *first = module_input(m, 1) + start;
    for (int i = 0; i < length; ++i)
        sum[i] = first[i] + 1e-22f; // keeps a decaying sum out of the denormal range
    for (int k = 2; k <= m->num_inputs; ++k)
    {
        const float *in = module_input(m, k) + start;
        for (int i = 0; i < length; ++i)
            sum[i] += in[i];
    }
    for (int i = 0; i < length; ++i)
        out[start + i] = sum[i];
}

// Whole chunks pass a constant length, so their loops become vector adds; the sums are the same.
static void plus_process(t_module *m, int n)
{
    float *out = module_output(m, 1);
    int start = 0;
    for (; start + PLUS_CHUNK <= n; start += PLUS_CHUNK)
        plus_chunk(m, start, PLUS_CHUNK, out);
    if (start < n)
        plus_chunk(m, start, n - start, out);
}

static int plus_set_parameter(t_module *, t_message *)
{
    return 0;
}

static int plus_save_state(t_module *, std::ostream &, const char *)
{
    return 0;
}

// Nothing is kept, but the block is read to its closing brace, so the modules after it load.
static int plus_load_state(t_module *, std::istream &in)
{
    state_skip_pairs(in);
    return 0;
}

t_module *create_plus(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    int inputs = 0;
    char name[64];
    if (text == nullptr ||
        text_scan(text, "%f %d %d %63s", &sample_rate, &buffer_size, &inputs, name) != 4)
        return nullptr;
    // Without an input there is nothing to sum and the block pass would read a port that is not
    // there.
    if (inputs < 1 || inputs > MODULE_MAX_PORTS)
    {
        last_error_set("can't create plus from \"%s\": %d inputs, not 1 to %d\n", text, inputs,
                       MODULE_MAX_PORTS);
        return nullptr;
    }
    t_plus *x = (t_plus *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, inputs, 1);
    x->sample_rate = sample_rate;
    x->module.tick = plus_tick;
    x->module.process = plus_process;
    x->module.set_parameter = plus_set_parameter;
    x->module.save_state = plus_save_state;
    x->module.load_state = plus_load_state;
    module_set_names(&x->module, "plus", name);
    return &x->module;
}
