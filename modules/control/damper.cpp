// Sustain pedal: 1 while the channel's damper is held, else 0, read for every sample.
#include "modular/signals.h"
#include "modules/control/creators.h"
#include "modules/control/midi_channel_follower.h"

#include <stdlib.h>

static float damper_value(const t_midi_channel_module *x)
{
    const t_midi_channel_state *s = midi_channel_module_state(x);
    // Any damper value other than 0 counts as held, and a channel without state reads as released.
    return s != nullptr && s->damper != 0 ? 1.0f : 0.0f;
}

static void damper_tick(t_module *m)
{
    if (float *out = module_output(m, 1))
        out[0] = damper_value((const t_midi_channel_module *)m);
}

static void damper_process(t_module *m, int n)
{
    float *out = module_output(m, 1);
    // A null output ends the loop before its first write.
    for (int i = 0; out != nullptr && i < n; ++i)
        out[i] = damper_value((const t_midi_channel_module *)m);
}

t_module *create_damper(const char *text)
{
    t_midi_channel_module *x = (t_midi_channel_module *)calloc(1, sizeof *x);
    char name[64];
    if (x == nullptr)
        return nullptr;
    // The scan fills both the record and the name. If it refuses the text, no one else holds the
    // record yet, so it is freed here.
    if (!midi_channel_module_scan(x, text, name))
    {
        free(x);
        return nullptr;
    }
    t_module *m = &x->module;
    module_init(m, 0, 1);
    m->tick = damper_tick;
    m->process = damper_process;
    midi_channel_module_bind(m);
    module_set_names(m, "damper", name);
    return m;
}
