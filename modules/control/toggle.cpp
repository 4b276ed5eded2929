// Toggle flip-flop: input 1's rising edges (above 0.1 after having been below it) flip the output
// between 0.0 and 1.0; a rising edge of input 2 resets it to 0.0 (or 1.0 on a simultaneous edge
// of input 1). An input of exactly 0.1 neither starts an edge nor re-arms one.
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "platform/text_scan.h"

#include <stdlib.h>

typedef struct t_toggle
{
    t_module module;   // engine header; first, so the engine frees the whole block
    float sample_rate; // from the creation text
    int state;         // output, 0 or 1
    int trigger_high;  // input 1 went above 0.1 and has not fallen below it since
    int reset_high;    // the same for input 2
} t_toggle;

static void toggle_process(t_module *m, int n)
{
    t_toggle *x = (t_toggle *)m;
    const float *trigger = module_input(m, 1);
    const float *reset = module_input(m, 2);
    float *out = module_output(m, 1);
    int state = x->state, trigger_high = x->trigger_high, reset_high = x->reset_high;
    for (int i = 0; i < n; ++i)
    {
        const float s = trigger[i], r = reset[i];
        const bool edge = s > 0.1f && trigger_high == 0;
        if (r > 0.1f && reset_high == 0)
        {
            reset_high = 1;
            state = edge ? 1 : 0;
        }
        else
        {
            if (r < 0.1f)
                reset_high = 0;
            if (edge)
                state ^= 1;
        }
        if (edge)
            trigger_high = 1;
        else if (s < 0.1f)
            trigger_high = 0;
        out[i] = state != 0 ? 1.0f : 0.0f;
    }
    x->state = state;
    x->trigger_high = trigger_high;
    x->reset_high = reset_high;
}

static void toggle_tick(t_module *m)
{
    toggle_process(m, 1);
}

static int toggle_set_parameter(t_module *, t_message *)
{
    return 0;
}

t_module *create_toggle(const char *text)
{
    float sample_rate = 0.0f;
    int buffer_size = 0;
    char name[64];
    if (text == nullptr || text_scan(text, "%f %d %63s", &sample_rate, &buffer_size, name) != 3)
        return nullptr;
    t_toggle *x = (t_toggle *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    module_init(&x->module, 2, 1);
    x->sample_rate = sample_rate;
    x->module.tick = toggle_tick;
    x->module.process = toggle_process;
    x->module.set_parameter = toggle_set_parameter;
    module_set_names(&x->module, "toggle", name);
    return &x->module;
}
