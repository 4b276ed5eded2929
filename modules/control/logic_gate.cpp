// Logic gates over control signals: an input above 0.1 is true, below 0.1 false; the output is
// 1.0 or 0.0. "not" has one input, the others two; "less" compares the inputs without threshold.
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <stdlib.h>

typedef struct t_logic_gate
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text
} t_logic_gate;

// Decides one sample pair. A rule sees only the two current values and keeps nothing between
// calls, so a run of samples gives the same output however it is cut into blocks.
typedef bool (*gate_rule)(float a, float b);

// 0.1f, not 0.1: an input of exactly the float 0.1 must count as neither true nor false.
static inline bool high(float v)
{
    return v > 0.1f;
}

// Not the negation of high: exactly 0.1f, or a NaN, fails both tests. Only the xor rule depends on
// that difference.
static inline bool low(float v)
{
    return v < 0.1f;
}

static inline bool and_rule(float a, float b)
{
    return high(a) && high(b);
}

static inline bool or_rule(float a, float b)
{
    return high(a) || high(b);
}

static inline bool nand_rule(float a, float b)
{
    return !(high(a) && high(b));
}

static inline bool nor_rule(float a, float b)
{
    return !(high(a) || high(b));
}

// False only when both inputs are clearly true or both clearly false. 0.5 with 0.05 gives 1.0, and
// so does 0.1f with any partner, even another 0.1f, because it is neither high nor low.
static inline bool xor_rule(float a, float b)
{
    return !((high(a) && high(b)) || (low(a) && low(b)));
}

// Order matters: input 1 must be strictly below input 2. 0.05 against 0.08 gives 1.0 although both
// lie under the gate threshold; equal values or a NaN give 0.0.
static inline bool less_rule(float a, float b)
{
    return a < b;
}

// The shared loop of the two-input gates; the tick callbacks pass n = 1, so single samples and
// blocks cannot differ. It reads input 2, so the module must have been created with two inputs.
static inline void gate_run(t_module *m, int n, gate_rule rule)
{
    const float *a = module_input(m, 1);
    const float *b = module_input(m, 2);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = rule(a[i], b[i]) ? 1.0f : 0.0f;
}

static void logical_and_tick(t_module *m)
{
    gate_run(m, 1, and_rule);
}

static void logical_and_process(t_module *m, int n)
{
    gate_run(m, n, and_rule);
}

static void logical_or_tick(t_module *m)
{
    gate_run(m, 1, or_rule);
}

static void logical_or_process(t_module *m, int n)
{
    gate_run(m, n, or_rule);
}

static void logical_nand_tick(t_module *m)
{
    gate_run(m, 1, nand_rule);
}

static void logical_nand_process(t_module *m, int n)
{
    gate_run(m, n, nand_rule);
}

static void logical_nor_tick(t_module *m)
{
    gate_run(m, 1, nor_rule);
}

static void logical_nor_process(t_module *m, int n)
{
    gate_run(m, n, nor_rule);
}

static void logical_xor_tick(t_module *m)
{
    gate_run(m, 1, xor_rule);
}

static void logical_xor_process(t_module *m, int n)
{
    gate_run(m, n, xor_rule);
}

static void logical_less_tick(t_module *m)
{
    gate_run(m, 1, less_rule);
}

static void logical_less_process(t_module *m, int n)
{
    gate_run(m, n, less_rule);
}

// Has its own loop because this module has no second input to read. Whatever is not high,
// including exactly 0.1f, gives 1.0.
static void logical_not_process(t_module *m, int n)
{
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    for (int i = 0; i < n; ++i)
        out[i] = high(in[i]) ? 0.0f : 1.0f;
}

static void logical_not_tick(t_module *m)
{
    logical_not_process(m, 1);
}

// The callbacks passed in must suit the input count, since module_init sets up just that many
// inputs.
static t_module *create_logic_gate(const char *text, int inputs, const char *type_name,
                                   void (*tick)(t_module *), void (*process)(t_module *, int))
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    // All three fields must be read, and this is checked before allocating, so a refused text
    // leaves nothing to free. The buffer size is scanned only to reach the name.
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_logic_gate *x = (t_logic_gate *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, inputs, 1);
    x->sample_rate = sample_rate;
    x->module.tick = tick;
    x->module.process = process;
    module_set_names(&x->module, type_name, name);
    return &x->module;
}

t_module *create_and(const char *text)
{
    return create_logic_gate(text, 2, "logical_and", logical_and_tick, logical_and_process);
}

t_module *create_or(const char *text)
{
    return create_logic_gate(text, 2, "logical_or", logical_or_tick, logical_or_process);
}

t_module *create_nand(const char *text)
{
    return create_logic_gate(text, 2, "logical_nand", logical_nand_tick, logical_nand_process);
}

t_module *create_nor(const char *text)
{
    return create_logic_gate(text, 2, "logical_nor", logical_nor_tick, logical_nor_process);
}

t_module *create_xor(const char *text)
{
    return create_logic_gate(text, 2, "logical_xor", logical_xor_tick, logical_xor_process);
}

t_module *create_less(const char *text)
{
    return create_logic_gate(text, 2, "logical_less", logical_less_tick, logical_less_process);
}

t_module *create_not(const char *text)
{
    return create_logic_gate(text, 1, "logical_not", logical_not_tick, logical_not_process);
}
