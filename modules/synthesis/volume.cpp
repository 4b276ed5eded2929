// Volume control, also created as "slider" and "knob": the input times the "amplitude" parameter
// (0 to 2 on a square-law MIDI curve), gliding over 250 samples to each value a message sets and
// jumping to a value loaded from state text.
#include "modular/QelGuiQueueWriter.h"
#include "modular/module_members.h"
#include "modular/module_parameters.h"
#include "modular/wires.h"
#include "modules/dsp/smooth_var.h"
#include "modules/synthesis/creators.h"
#include "parameters/Parameter_T.h"
#include "platform/text_scan.h"

#include <stdint.h>
#include <stdlib.h>

#define VOLUME_RAMP_LENGTH 250 // samples

enum
{
    AMPLITUDE_PARAM = 1,
    UNITY_PARAM = 2
};

typedef Parameter_T<SquareDriver, ParameterFloatValue> t_amplitude_parameter;

typedef struct t_volume
{
    t_module module;                 // engine header; first, so the engine frees the whole block
    float sample_rate;               // from the creation text; not used
    t_amplitude_parameter amplitude; // id 1, 0 to 2, shown as dB
    t_smooth_var gain;               // follows the amplitude
} t_volume;

static void volume_tick(t_module *m)
{
    t_volume *x = (t_volume *)m;
    x->gain.step();
    module_output(m, 1)[0] = x->gain.current * module_input(m, 1)[0] + 1e-22f;
}

static void volume_process(t_module *m, int n)
{
    t_volume *x = (t_volume *)m;
    const float *in = module_input(m, 1);
    float *out = module_output(m, 1);
    int i = 0;
    for (; i < n && x->gain.remaining > 0; ++i)
    {
        x->gain.step();
        out[i] = x->gain.current * in[i] + 1e-22f; // keeps a decaying output out of denormals
    }
    const float gain = x->gain.current;
    for (; i < n; ++i)
        out[i] = gain * in[i] + 1e-22f;
}

// Messages of other kinds than the two MIDI scales change nothing.
static int volume_set_parameter(t_module *m, t_message *message)
{
    t_volume *x = (t_volume *)m;
    float v = 0.0f;
    if (!message_midi_value(message, &v))
        return 0;
    if (message->id == AMPLITUDE_PARAM)
    {
        x->amplitude.setMidiValueFloat(v);
        x->gain.rampTo(x->amplitude.getValue());
    }
    else if (message->id == UNITY_PARAM)
    {
        x->gain.rampTo(1.0f);
        if (m->saved != 0 && m->listener != nullptr)
            m->listener->writeQueryResult(m, AMPLITUDE_PARAM);
    }
    return 0;
}

// A loaded amplitude applies at once; any other change glides.
static void volume_parameter_changed(t_module *m, int id, intptr_t how)
{
    t_volume *x = (t_volume *)m;
    if (id != AMPLITUDE_PARAM)
        return;
    if (how == PARAMETER_LOADED)
    {
        x->gain.current = x->gain.target = x->amplitude.getValue();
        x->gain.remaining = 0;
        x->gain.rampLength = VOLUME_RAMP_LENGTH;
    }
    else
        x->gain.rampTo(x->amplitude.getValue());
}

static void volume_reset(t_module *m)
{
    ((t_volume *)m)->gain.snapToTarget();
}

static void volume_destroy(t_module *m)
{
    destroy_members(&((t_volume *)m)->amplitude);
}

t_module *create_volume(const char *text)
{
    float sample_rate = 0.0f, amplitude = 0.0f;
    int buffer_size = 0, unused = 0;
    char name[64];
    if (text == nullptr)
        return nullptr;
    if (text_scan(text, "%f %d %f %d %63s", &sample_rate, &buffer_size, &amplitude, &unused,
                  name) != 5 &&
        text_scan(text, "%f %d %f %63s", &sample_rate, &buffer_size, &amplitude, name) != 4)
        return nullptr;
    t_volume *x = (t_volume *)calloc(1, sizeof *x);
    if (x == nullptr)
        return nullptr;
    construct_members(&x->amplitude);
    module_init(&x->module, 1, 1);
    x->module.destroy = volume_destroy;
    x->sample_rate = sample_rate;
    x->module.tick = volume_tick;
    x->module.process = volume_process;
    x->module.set_parameter = volume_set_parameter;
    x->module.parameter_changed = volume_parameter_changed;
    x->module.reset = volume_reset;
    module_set_names(&x->module, "volume", name);
    x->amplitude.init(AMPLITUDE_PARAM, 0.0f, 2.0f, amplitude, "amplitude", 10);
    x->gain.current = x->gain.target = x->amplitude.getValue();
    x->gain.rampLength = VOLUME_RAMP_LENGTH;
    module_add_parameter(&x->module, &x->amplitude, 0);
    return &x->module;
}

// The same module under its own type name.
t_module *create_knob(const char *text)
{
    t_module *m = create_volume(text);
    if (m != nullptr)
        module_set_names(m, "knob", m->name);
    return m;
}
